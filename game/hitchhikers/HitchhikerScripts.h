// The scripts of this folder that its other files call directly.
// Invariant: each is defined once, in the file named beside it.
#pragma once

#include "engine/script/authoring/ScriptAuthoring.h"

QXL_DECLARE_SCRIPT(scr_hh_add_perk);               // Perks.cpp
QXL_DECLARE_SCRIPT(scr_hh_gain_exp);               // Experience.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_desc);               // HitchhikerQueries.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_id);                 // HitchhikerQueries.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_name);               // HitchhikerQueries.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_portrait);           // HitchhikerQueries.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_car_sprite);         // HitchhikerQueries.cpp
QXL_DECLARE_SCRIPT(scr_hh_get_perk_name);          // Perks.cpp
QXL_DECLARE_SCRIPT(scr_hh_perk_get_id);            // Perks.cpp
QXL_DECLARE_SCRIPT(scr_hh_kick);                   // PuttingOut.cpp
QXL_DECLARE_SCRIPT(scr_hh_slot_get_seat);          // SeatSlots.cpp
QXL_DECLARE_SCRIPT(scr_hh_slot_inventory_update);  // SeatSlots.cpp
QXL_DECLARE_SCRIPT(scr_hhs_in_car_update);         // SeatSwap.cpp
