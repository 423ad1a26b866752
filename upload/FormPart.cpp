/*
 * Makes text parts with an empty content type and file parts whose type comes from the subtype.
 */
#include "upload/FormPart.h"

#include "upload/FieldSpec.h"

FormPart FormPart::text(const QString& name, const QString& value) {
    return {Kind::Text, name, value, QString()};
}

FormPart FormPart::file(const QString& name, const QString& path, const QString& subtype) {
    return {Kind::File, name, path, FieldSpec::contentTypeFor(subtype)};
}
