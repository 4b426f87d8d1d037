/*
 * Builds and reads the scopes that carry reply callbacks along a request. Each builder copies the
 * outer scope, sets one entry and returns it as a pointer to const, so a scope is fixed once
 * handed out.
 */
#include "agent/llm/request_scope.h"

namespace pelto::llm {

// The copy keeps no link to the outer scope, so either can be released first.
std::shared_ptr<RequestScope> RequestScope::childOf(const ScopePtr &outer) {
    return outer ? std::make_shared<RequestScope>(*outer) : std::make_shared<RequestScope>();
}

ScopePtr RequestScope::withHints(const ScopePtr &outer, HintCallback onHint) {
    auto scope = childOf(outer);
    scope->onHint_ = std::move(onHint);
    return scope;
}

ScopePtr RequestScope::withUsage(const ScopePtr &outer, UsageCallback onUsage) {
    auto scope = childOf(outer);
    scope->onUsage_ = std::move(onUsage);
    return scope;
}

ScopePtr RequestScope::withSources(const ScopePtr &outer, SourcesCallback onSources) {
    auto scope = childOf(outer);
    scope->onSources_ = std::move(onSources);
    return scope;
}

ScopePtr RequestScope::searching(const ScopePtr &outer) {
    auto scope = childOf(outer);
    scope->searching_ = true;
    return scope;
}

// The reference points into the scope, so it is valid only while that lives. For a null scope it
// refers to a static empty callback, as a local one would dangle.
const HintCallback &RequestScope::hintCallback(const ScopePtr &scope) {
    static const HintCallback none;
    return scope ? scope->onHint_ : none;
}

const UsageCallback &RequestScope::usageCallback(const ScopePtr &scope) {
    static const UsageCallback none;
    return scope ? scope->onUsage_ : none;
}

const SourcesCallback &RequestScope::sourcesCallback(const ScopePtr &scope) {
    static const SourcesCallback none;
    return scope ? scope->onSources_ : none;
}

bool RequestScope::isSearching(const ScopePtr &scope) { return scope && scope->searching_; }

}  // namespace pelto::llm
