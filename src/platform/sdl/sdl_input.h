// SDL's mouse, keyboard and window events turned into mouse samples and key bytes, apart from any window.
#pragma once

#include "platform/input_publication.h"
#include "platform/platform.h"

#include <SDL.h>

#include <cstdint>

// A text event's characters all fit in one effect.
static_assert(SDL_TEXTINPUTEVENT_TEXT_SIZE <= MaxKeysPerEvent);

/// Interprets `event`; `next` is the event queued right behind it (nullptr when none), which tells the
/// motion SDL invents as the pointer leaves the window from a real one.
InputEffect TranslateEvent(const SDL_Event& event, const SDL_Event* next, InputTracker& tracker);
