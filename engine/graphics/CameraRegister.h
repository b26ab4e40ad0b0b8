// Camera_Register: connects the camera table to the surface stack, the room
// area's camera services, the data-file load steps and the running room.
#pragma once

void Camera_Register();
// Registers the camera and view built-ins in their fixed order.
void Camera_RegisterBuiltins();
