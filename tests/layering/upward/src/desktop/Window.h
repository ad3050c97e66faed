#pragma once
// A stand-in header of the desktop.
