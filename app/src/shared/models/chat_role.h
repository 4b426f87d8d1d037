/*
 * Maps the two message roles to their stored names and back; the match is exact, so "User" or an
 * unknown name gives none.
 */
#pragma once
// Who wrote a chat message.

#include <QString>
#include <optional>

namespace pelto {

enum class ChatRole { user, model };

inline QString chatRoleName(ChatRole role) {
    return role == ChatRole::user ? QStringLiteral("user") : QStringLiteral("model");
}

inline std::optional<ChatRole> chatRoleFromName(const QString &name) {
    if (name == u"user")
        return ChatRole::user;
    if (name == u"model")
        return ChatRole::model;
    return std::nullopt;
}

}  // namespace pelto
