#pragma once
// What deleting chats leaves to clean up: the chat folders the app made for chats without a
// project, unless a remaining chat still works in one.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

namespace pelto {

struct RemovedChat {
    QString id;
    std::optional<QString> folder;  // the chat's working folder
};

// Deletes the chat folders of `removed` that none of `remainingFolders` lies in; returns the
// folders it deleted. Only a folder named exactly as the app names it is touched (letter case
// counts: on this system a folder differing in case is someone else's), and a chat folder that is
// a link goes as a link, never the folder it points to. A folder that can't be deleted is skipped.
std::vector<QString> deleteChatFoldersSync(const std::vector<RemovedChat> &removed,
                                           const std::vector<std::optional<QString>> &remainingFolders,
                                           const std::optional<QString> &root);
// The same off the UI thread, under the chat folders' root in the home folder.
QCoro::Task<std::vector<QString>> deleteChatFolders(std::vector<RemovedChat> removed,
                                                    std::vector<std::optional<QString>> remainingFolders);

}  // namespace pelto
