#pragma once

#include <QWidget>

namespace pelto {

// The first screen of the app: the home workspace.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
};

}  // namespace pelto
