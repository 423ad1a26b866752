#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Name/value pairs of a query, a form body or a multipart body, in arrival order.
class FormFields {
public:
    struct Field {
        std::string name;
        QString value;
    };

    void add(std::string name, QString value);

    // The first value given under the name, if any.
    std::optional<QString> value(std::string_view name) const;
    // The value, or the empty text when absent.
    QString text(std::string_view name) const;
    bool has(std::string_view name) const;

    // Fields of other that this one lacks are added; this one wins on a clash.
    void merge(const FormFields& other);

    const std::vector<Field>& fields() const { return m_fields; }

private:
    std::vector<Field> m_fields;
};
