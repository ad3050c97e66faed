#pragma once
// A stand-in header of the app, so that including it is a project include.
