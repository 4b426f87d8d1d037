#pragma once
// An ordered list of header fields. Names keep the case they were given but are looked up without
// regard to case, as HTTP wants.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace pelto::llm {

class HttpHeaders {
public:
    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<QPair<QByteArray, QByteArray>> fields) : fields_(fields) {}

    // The first field of that name, compared without regard to case.
    std::optional<QByteArray> value(const QByteArray &name) const;
    bool contains(const QByteArray &name) const { return value(name).has_value(); }
    // Replaces every field of that name by one field, at the place of the first.
    void set(const QByteArray &name, const QByteArray &value);
    void append(const QByteArray &name, const QByteArray &value) { fields_.append({name, value}); }
    void remove(const QByteArray &name);

    const QList<QPair<QByteArray, QByteArray>> &fields() const { return fields_; }
    qsizetype size() const { return fields_.size(); }
    bool operator==(const HttpHeaders &other) const = default;

private:
    QList<QPair<QByteArray, QByteArray>> fields_;
};

}  // namespace pelto::llm
