/*
 * Turns a stored exception into text by rethrowing it and letting the first handler that fits
 * answer; `error` must hold an exception, since rethrowing a null pointer is undefined.
 */
#include "agent/runtime/failure_text.h"

#include "agent/llm/genkit/model_error.h"
#include "shared/core/app_error.h"

namespace pelto::runtime {

QString failureText(const std::exception_ptr &error, const QString &fallback) {
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return e.message();
    } catch (const genkit::ModelError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return fallback;
    }
}

}  // namespace pelto::runtime
