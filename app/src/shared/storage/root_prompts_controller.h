#pragma once
// One prompt text per repository root, kept under one preference key. Subclasses differ in their key
// and in how a stored text is read.

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/json.h"
#include "shared/storage/preferences.h"

namespace pelto {

class RootPromptsController : public QObject {
    Q_OBJECT

public:
    // Root folder path to its prompt; only non-empty texts are in it.
    using Prompts = std::map<QString, QString>;

    RootPromptsController(std::shared_ptr<Preferences> preferences, QString key, QObject *parent = nullptr);

    const QString &key() const { return key_; }

    // The prompts, loaded from the preferences the first time.
    QCoro::Task<Prompts> build();
    const Prompts &state();

    // Trims the text and puts it under the root, or removes the root for an empty text. The new map
    // is published at once; the task completes when this change is stored. Changes are stored in the
    // order they were made.
    QCoro::Task<void> set(const QString &root, const QString &text);

signals:
    void changed();

protected:
    // How a stored text reads; an empty result leaves the root out.
    virtual QString readStoredText(const QString &text) const;

private:
    Prompts load() const;

    std::shared_ptr<Preferences> preferences_;
    QString key_;
    std::optional<Prompts> prompts_;
};

}  // namespace pelto
