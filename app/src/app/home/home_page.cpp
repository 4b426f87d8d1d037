#include "app/home/home_page.h"

#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pelto {

HomePage::HomePage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomePage"));
    auto *layout = new QVBoxLayout(this);
    auto *mark = new AppMark(72, this);
    auto *title = new QLabel(QStringLiteral("Pelto"), this);
    title->setObjectName(QStringLiteral("appName"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppTheme::current().text(TextRole::headlineLarge).font);
    layout->addStretch();
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(title);
    layout->addStretch();
}

}  // namespace pelto
