#pragma once
// The state that git screens watch: a value that is loading, loaded or failed, held by a QObject
// that says when it changed. A reload keeps the last loaded value beside the new phase, so a screen
// can keep showing it.

#include <QObject>
#include <exception>
#include <optional>

namespace pelto {

template <typename T>
struct GitAsyncValue {
    enum class Phase { loading, data, error };
    Phase phase = Phase::loading;
    std::optional<T> value;  // the last loaded value, also while reloading or after a failure
    std::exception_ptr error;

    bool hasData() const { return phase == Phase::data; }
};

class GitStateContainer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

template <typename T>
class GitValueContainer : public GitStateContainer {
public:
    using GitStateContainer::GitStateContainer;

    const GitAsyncValue<T> &state() const { return state_; }

protected:
    void setLoading() {
        state_.phase = GitAsyncValue<T>::Phase::loading;
        emit changed();
    }
    void setData(T value) {
        state_.phase = GitAsyncValue<T>::Phase::data;
        state_.value = std::move(value);
        state_.error = nullptr;
        emit changed();
    }
    void setError(std::exception_ptr error) {
        state_.phase = GitAsyncValue<T>::Phase::error;
        state_.error = std::move(error);
        emit changed();
    }
    // Each load takes a number; only the latest one may publish, so a slow earlier load never
    // overwrites a newer answer.
    int nextLoad() { return ++load_; }
    bool isLatest(int load) const { return load == load_; }

private:
    GitAsyncValue<T> state_;
    int load_ = 0;
};

}  // namespace pelto
