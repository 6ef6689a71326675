// What a gear part must be: every value within its part's table, the limits that join two
// values included (a cutting head's size counts while the bevel part's tooth form is II, forms
// II and III want teeth at an angle), but for values it was read with, which are named then.
#pragma once

// Registers the check of the gear parts (the parts whose scripts name the behaviour "gear"), or
// takes it back.
void RegisterGearPartCheck(bool on);
