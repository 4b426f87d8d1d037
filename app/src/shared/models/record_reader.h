#pragma once
// Reads the keys of one stored record object with the type rules all records share: a required key
// that is absent or of another type fails the record, an optional key is absent or null or of its
// type, and a wrong type fails too. Failures are RecordFormatError sentences naming the key.

#include <QString>
#include <optional>

#include "shared/core/json.h"
#include "shared/models/record_format_error.h"

namespace pelto {

class RecordReader {
public:
    // `record` names the record in failure sentences, with its article: "a chat message".
    RecordReader(const Json &json, const char *record);

    // The value of a key, or nullptr when the key is absent or null.
    const Json *find(const char *key) const;

    QString requiredString(const char *key) const;
    std::optional<QString> optionalString(const char *key) const;
    // A string or absent (""), as for texts that have an empty default.
    QString stringOrEmpty(const char *key) const;

    qint64 requiredInteger(const char *key) const;
    std::optional<qint64> optionalInteger(const char *key) const;
    // Any number, truncated towards zero (and clamped into the 64-bit range).
    qint64 requiredTruncated(const char *key) const;
    std::optional<qint64> optionalTruncated(const char *key) const;
    std::optional<double> optionalReal(const char *key) const;
    bool flag(const char *key) const;

    const Json &requiredObject(const char *key) const;
    const Json &requiredArray(const char *key) const;
    // The array of a key whose items must all be objects; nullptr when absent.
    const Json *optionalObjectArray(const char *key) const;

    // Tolerant keys: the value when it has the wanted type, else nullptr.
    const Json *objectOrNone(const char *key) const;

    [[noreturn]] void fail(const char *key, const char *expectation) const;

    static qint64 truncated(const Json &number);

private:
    const Json &json_;
    const char *record_;
};

}  // namespace pelto
