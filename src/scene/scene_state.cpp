// The single instance of the scene record.
#include "scene/scene_state.h"

// Static storage: every field starts at zero.
SceneState Scene;
