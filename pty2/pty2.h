#pragma once

// The binding over libtessel: programs on pseudo-terminals as Qt objects.
#include "src/pty.h"
#include "src/pty_error.h"
