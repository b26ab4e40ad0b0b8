// The map's decoration markers: city, desert, forest, lake and mountain
// instances are data with a position and a shape, placed by map generation.
// Invariant: a marker's frame is the one its creator chose, for its whole
// life (the engine never advances it).
#include "game/map/MapKit.h"

namespace map_markers {

void Freeze(const CScriptFrame& f) { road_kit::SetBuiltinVar(f, "image_speed", CValue(0)); }

}  // namespace map_markers

QXL_EVENT(obj_map_city, Create, 0) { map_markers::Freeze(f); }
QXL_EVENT(obj_map_desert, Create, 0) { map_markers::Freeze(f); }
QXL_EVENT(obj_map_forest, Create, 0) { map_markers::Freeze(f); }
QXL_EVENT(obj_map_lake, Create, 0) { map_markers::Freeze(f); }
QXL_EVENT(obj_map_mountain, Create, 0) { map_markers::Freeze(f); }
