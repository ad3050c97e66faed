#pragma once
// A stand-in header of the simulated console.
