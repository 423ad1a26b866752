#pragma once

#include <QString>

// One dictionary value of a multipart form: "kind|subtype|value".
struct FieldSpec {
    QString kind;  // lower case: txt, pic, file, url, or anything else (skipped)
    QString subtype;
    QString value;

    // A value without "|" is a text field. Throws UploadError for a spec with
    // exactly two pieces; the value is everything after the second "|".
    static FieldSpec parse(const QString& spec);

    // Content type of a pic or file part, by its subtype.
    static QString contentTypeFor(const QString& subtype);
};
