#include "agent/llm/retry_hint.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <QStringList>
#include <cmath>

namespace pelto::llm {

namespace {

// A plain decimal number (no sign other than a leading minus, no exponent, no hex), as servers
// write these headers; nullopt for anything else, infinities included.
std::optional<double> decimalNumber(const QByteArray &text) {
    if (text.isEmpty())
        return std::nullopt;
    int digits = 0;
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.' && !point)
            point = true;
        else if (!(c == '-' && i == 0))
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The three date forms of HTTP/1.1: IMF-fixdate, the obsolete RFC 850 form and asctime. The day
// name is skipped: it adds nothing, and Qt would check it against two-digit years read as 19xx.
std::optional<QDateTime> httpDate(const QByteArray &text) {
    const QString value = QString::fromLatin1(text).simplified();
    const qsizetype comma = value.indexOf(QLatin1Char(','));
    const QString rest = comma >= 0 ? value.mid(comma + 1).trimmed() : value.section(QLatin1Char(' '), 1);
    const QLocale c = QLocale::c();
    struct Form {
        const char *format;
        bool twoDigitYear;
    };
    static constexpr Form forms[] = {
        {"dd MMM yyyy HH:mm:ss 'GMT'", false},
        {"dd-MMM-yy HH:mm:ss 'GMT'", true},
        {"MMM d HH:mm:ss yyyy", false},
    };
    for (const Form &form : forms) {
        QDateTime date = c.toDateTime(rest, QString::fromLatin1(form.format));
        if (!date.isValid())
            continue;
        // Two-digit years: Qt reads them as 19xx; a server means the nearest century, this one.
        if (form.twoDigitYear && date.date().year() < 1970)
            date = date.addYears(100);
        date.setTimeSpec(Qt::UTC);
        return date;
    }
    return std::nullopt;
}

std::optional<QByteArray> trimmedHeader(const HttpHeaders &headers, const QByteArray &name) {
    if (auto value = headers.value(name))
        return value->trimmed();
    return std::nullopt;
}

}  // namespace

std::optional<RetryHint> retryHintIn(const HttpHeaders &headers) {
    return retryHintIn(headers, QDateTime::currentDateTimeUtc());
}

std::optional<RetryHint> retryHintIn(const HttpHeaders &headers, const QDateTime &now) {
    RetryHint hint;
    if (auto ms = trimmedHeader(headers, "retry-after-ms")) {
        if (auto value = decimalNumber(*ms); value && *value >= 0)
            hint.after = std::chrono::microseconds(std::llround(*value * 1000.0));
    }
    if (!hint.after) {
        if (auto retryAfter = trimmedHeader(headers, "retry-after")) {
            if (auto seconds = decimalNumber(*retryAfter)) {
                if (*seconds >= 0)
                    hint.after = std::chrono::microseconds(std::llround(*seconds * 1000000.0));
            } else if (auto date = httpDate(*retryAfter)) {
                const qint64 ms = now.msecsTo(*date);
                hint.after = std::chrono::microseconds(std::max<qint64>(0, ms) * 1000);
            }
        }
    }
    if (auto should = trimmedHeader(headers, "x-should-retry")) {
        const QByteArray lower = should->toLower();
        if (lower == "true")
            hint.shouldRetry = true;
        else if (lower == "false")
            hint.shouldRetry = false;
    }
    if (!hint.after && !hint.shouldRetry)
        return std::nullopt;
    return hint;
}

}  // namespace pelto::llm
