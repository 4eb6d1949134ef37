// The Direct3D driver's installer: its slot bodies into the driver table, the settings that
// depend on the driver, the method tables and the deferred queue.
#pragma once

void OV_InstallD3DDriver();
