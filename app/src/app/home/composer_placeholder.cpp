#include "app/home/composer_placeholder.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>

namespace pelto {

namespace {
constexpr int kComposerMaxWidth = 720;
}

ComposerPlaceholder::ComposerPlaceholder(QWidget *parent) : QWidget(parent), field_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("ComposerPlaceholder"));
    field_->setObjectName(QStringLiteral("composerField"));
    field_->setFixedHeight(72);
    field_->setMaximumWidth(kComposerMaxWidth);
    field_->setTabChangesFocus(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 8, 24, 16);
    row->addStretch();
    row->addWidget(field_, 100);
    row->addStretch();
}

bool ComposerPlaceholder::hasFocus() const { return field_ && field_->hasFocus(); }

void ComposerPlaceholder::focus() {
    if (field_)
        field_->setFocus(Qt::OtherFocusReason);
}

}  // namespace pelto
