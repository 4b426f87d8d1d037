/*
 * Recognises git's refusal to commit without an identity by searching the error's message for
 * three English phrases.
 */
#include "features/git/git_error.h"

namespace pelto {

bool GitError::isMissingIdentity() const {
    const QString &text = message();
    return text.contains(QLatin1String("Please tell me who you are")) ||
           text.contains(QLatin1String("Author identity unknown")) ||
           text.contains(QLatin1String("unable to auto-detect email address"));
}

}  // namespace pelto
