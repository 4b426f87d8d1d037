#pragma once

#include <cstddef>

#include "shared/core/json.h"

namespace pelto {

// An empty JSON object with room for `keys` keys. The ordered object is a vector whose keys are
// const, so growing it copies every value written so far, whole message lists included; writers
// make room first.
inline Json recordObject(std::size_t keys) {
    Json json = Json::object();
    json.get_ref<Json::object_t &>().reserve(keys);
    return json;
}

}  // namespace pelto
