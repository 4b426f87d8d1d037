#pragma once
// What the layers of the model HTTP chain report to the reply that started a request: retry hints
// of failed responses, prompt-cache usage, web sources, and whether a search is running.
//
// Everything here runs as coroutines on the one UI thread, where many replies' requests interleave,
// so neither a thread-local nor a global "current scope" can tell whose request a layer is looking
// at. The scope therefore travels explicitly: a caller derives a child scope with its callback and
// passes it down into the request it starts (GenerateRequest, then HttpRequest carry it), and
// everything started from that request sees it. A child copies its parent and replaces one entry,
// so scopes nest and the innermost value wins; a request without a scope reports nothing.

#include <QList>
#include <functional>
#include <memory>

#include "agent/llm/cache_usage.h"
#include "agent/llm/retry_hint.h"
#include "agent/llm/web_sources_in.h"

namespace pelto::llm {

class RequestScope;
using ScopePtr = std::shared_ptr<const RequestScope>;

using HintCallback = std::function<void(const RetryHint &)>;
using UsageCallback = std::function<void(const CacheUsage &)>;
using SourcesCallback = std::function<void(const std::vector<WebSource> &)>;

class RequestScope {
public:
    // A child of `outer` (which may be null: no scope) with one entry replaced.
    static ScopePtr withHints(const ScopePtr &outer, HintCallback onHint);
    static ScopePtr withUsage(const ScopePtr &outer, UsageCallback onUsage);
    static ScopePtr withSources(const ScopePtr &outer, SourcesCallback onSources);
    static ScopePtr searching(const ScopePtr &outer);

    // The entries of a scope; each is empty (false) for a null scope.
    static const HintCallback &hintCallback(const ScopePtr &scope);
    static const UsageCallback &usageCallback(const ScopePtr &scope);
    static const SourcesCallback &sourcesCallback(const ScopePtr &scope);
    static bool isSearching(const ScopePtr &scope);

private:
    static std::shared_ptr<RequestScope> childOf(const ScopePtr &outer);

    HintCallback onHint_;
    UsageCallback onUsage_;
    SourcesCallback onSources_;
    bool searching_ = false;
};

}  // namespace pelto::llm
