// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/session_events.h"
