#pragma once
// What the inspector looked like when the user last changed it: the width they dragged it to, the
// tab they chose and the side panel that was showing. Kept as the JSON text of an object under
// "inspector_layout.v1"; every field is optional and a value of the wrong kind is simply unset, so
// a damaged entry costs the user a default width, never the app's start.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "shared/core/json.h"

namespace pelto {

class Preferences;

struct InspectorLayout {
    std::optional<double> width;
    std::optional<QString> panel;
    std::optional<QString> showing;

    bool operator==(const InspectorLayout &) const = default;

    // The stored text: {"width":482.0,"panel":"files","showing":"files"}, each key only when set.
    QString toText() const;
    // The stored value as text or as an object; anything else, or malformed JSON, is the empty layout.
    static InspectorLayout fromStored(const Json &stored);
};

inline const QString kInspectorLayoutKey = QStringLiteral("inspector_layout.v1");

class InspectorLayoutController : public QObject {
    Q_OBJECT
public:
    // Reads the saved layout at once from the store's memory.
    explicit InspectorLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    const InspectorLayout &state() const { return current_; }

    // Each publishes the new layout at once; the task completes when it is written. A failed write
    // is not retried: the layout in memory is written whole again with the next change.
    QCoro::Task<void> setPanel(QString panel);
    QCoro::Task<void> setShowing(std::optional<QString> showing);
    QCoro::Task<void> setWidth(std::optional<double> width);

signals:
    void changed();

private:
    QCoro::Task<void> save(InspectorLayout layout);

    std::shared_ptr<Preferences> preferences_;
    InspectorLayout current_;
};

}  // namespace pelto
