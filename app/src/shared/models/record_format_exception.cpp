/*
 * Keeps a UTF-8 copy so `what()` need not convert.
 */
#include "shared/models/record_format_exception.h"

namespace pelto {

RecordFormatException::RecordFormatException(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}

}  // namespace pelto
