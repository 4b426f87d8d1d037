#include "app/home/home_page.h"

#include "shared/theme/app_mark.h"
#include "shared/theme/app_theme.h"
#include "shared/widgets/balanced_text.h"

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
    // Without a colour of its own the notice takes the theme's text colour as it paints, so it
    // follows the desktop between light and dark.
    const TextStyle &body = AppTheme::current().text(TextRole::bodyMedium);
    notice_ = new BalancedText(QString(), body.font, QColor(), body.lineHeight, this);
    notice_->setObjectName(QStringLiteral("notice"));
    notice_->setMaximumWidth(480);
    notice_->hide();
    layout->addStretch();
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(title);
    layout->addSpacing(16);
    // A row rather than an aligned item: a layout gives an aligned widget its preferred height, not
    // the height its wrapped lines need at the width it gets.
    auto *noticeRow = new QHBoxLayout;
    noticeRow->addStretch();
    noticeRow->addWidget(notice_, 1);
    noticeRow->addStretch();
    layout->addLayout(noticeRow);
    layout->addStretch();
}

void HomePage::showNotice(const QString &text) {
    notice_->setText(text);
    notice_->show();
}

}  // namespace pelto
