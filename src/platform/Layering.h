#pragma once
// The layers of the engine layer, lowest first. A file may include files of its own layer and of
// the layers below it, never one above: the scene graph tells whoever runs it of its changes
// through SceneHost, the systems are handed their scene and frame time, and only what is above
// the engine may ask it for anything (Engine::Current). Each name is a file pair of this folder
// (Name.h and Name.cpp). scripts/check-layers.py reads this table and the test run runs it.
//
// This file is the table and nothing else; nothing needs to include it. A new file pair of this
// folder goes on one of the lines below (the check names any file that is on none).
//
//   1. base: Audio JsonInput Layers Log Math MixBus Object OwnedList Random ScratchFolder SharedName
//            Slot Synth Time Trig openal/OpenAlOutput
//   2. scene graph: Component GameObject Scene SceneFile SceneHost TypeInfo
//   3. systems: Animation Canvas Fracture Input LayerMask Look Navigation Particles Physics
//            Preferences Scheduler SkinnedMeshRenderer Tween
//   4. engine: Analytics Engine FrameHook
//   5. above the engine: Camera EventSystem PlatformTypes RectTransform StateDump UI
//
// The analytics client sits beside the engine: the engine makes it, and it reads the engine's
// settings and clock. Above the engine are the components and services that ask it for something:
// the screen's size (Camera, and the UI layout through it), the frame hooks (EventSystem), the
// whole engine's state (StateDump), and the list of every platform type (PlatformTypes).
//
// The folders of src/ are layered the same way (a folder may include itself and those below it;
// the folders of one rank, such as combat and deploy, do not include each other):
//   platform < flow < battle < combat, deploy < ranged, feel < GameModule < app
