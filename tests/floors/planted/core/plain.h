#pragma once
// A plain helper: includes nothing of the app.
