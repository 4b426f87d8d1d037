#pragma once
// How the user likes the git views, kept across runs: diffs unified or side by side
// ("diff_layout.v1"), changed files as a list or a tree ("git_file_list_layout.v1"), and the pane
// sizes of the history view ("git_history_layout.v1"). A stored value that can't be read loads as
// the default.

#include <QString>
#include <optional>

#include "features/settings/preference_controller.h"

namespace pelto {

enum class DiffLayout { unified, split };
enum class GitFileListLayout { list, tree };

// Each field none means the view's own default.
struct GitHistoryLayout {
    std::optional<double> sidebarWidth;
    std::optional<double> detailsFraction;  // above 0 and below 1
    std::optional<double> filesWidth;

    bool operator==(const GitHistoryLayout &) const = default;
};

class DiffLayoutController : public PreferenceController {
    Q_OBJECT

public:
    explicit DiffLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    DiffLayout state() const { return state_; }
    // Publishes at once; the task completes when the value is stored, and fails when it can't be.
    QCoro::Task<void> setLayout(DiffLayout layout);

private:
    DiffLayout state_ = DiffLayout::unified;
};

class GitFileListLayoutController : public PreferenceController {
    Q_OBJECT

public:
    explicit GitFileListLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    GitFileListLayout state() const { return state_; }
    QCoro::Task<void> setLayout(GitFileListLayout layout);

private:
    GitFileListLayout state_ = GitFileListLayout::list;
};

class GitHistoryLayoutController : public PreferenceController {
    Q_OBJECT

public:
    explicit GitHistoryLayoutController(std::shared_ptr<Preferences> preferences, QObject *parent = nullptr);

    const GitHistoryLayout &state() const { return state_; }
    // A pane size that can't be stored is lost at the next start, which is not worth a word.
    QCoro::Task<void> setSidebarWidth(std::optional<double> width);
    QCoro::Task<void> setDetailsFraction(std::optional<double> fraction);
    QCoro::Task<void> setFilesWidth(std::optional<double> width);

    static GitHistoryLayout fromJson(const Json &value);
    static Json toJson(const GitHistoryLayout &layout);

private:
    QCoro::Task<void> publish(GitHistoryLayout layout);

    GitHistoryLayout state_;
};

}  // namespace pelto
