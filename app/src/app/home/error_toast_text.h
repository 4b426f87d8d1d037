#pragma once
// What the home page's toast says for the chat controller's app-wide error, by its kind, in the
// app's current language.

#include <QString>

namespace pelto {

class AppError;

QString errorToastText(const AppError &error);

}  // namespace pelto
