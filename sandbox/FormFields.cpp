/*
 * Keeps the fields in a plain vector and searches it from the front, so the earliest of several
 * fields with one name answers.
 */
#include "sandbox/FormFields.h"

void FormFields::add(std::string name, QString value) {
    m_fields.push_back({std::move(name), std::move(value)});
}

std::optional<QString> FormFields::value(std::string_view name) const {
    for (const Field& field : m_fields) {
        if (field.name == name) return field.value;
    }
    return std::nullopt;
}

QString FormFields::text(std::string_view name) const { return value(name).value_or(QString()); }

bool FormFields::has(std::string_view name) const { return value(name).has_value(); }

void FormFields::merge(const FormFields& other) {
    for (const Field& field : other.m_fields) {
        // Tested against the growing list, so a name repeated within other is added once, with its
        // first value.
        if (!has(field.name)) m_fields.push_back(field);
    }
}
