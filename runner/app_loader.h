#pragma once

#include <QString>

class QWidget;

namespace runner {

// Loads the App library from beside the executable and asks it for the root view.
class AppLoader {
public:
    // Returns the root view, or nullptr with `error` set to a sentence for the user.
    static QWidget *loadRootView(QWidget *parent, QString *error);
};

}  // namespace runner
