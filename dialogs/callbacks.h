// The callbacks of the 2SLS and WLS dialogs, on the dialog stand-in of
// host/dialog.h.  They move variables between list boxes without
// duplicates and refuse a dialog (its veto word set to 1) when it has fewer
// instruments than explanatory variables, a POWER range that is too coarse
// or has more than 150 values, or more new variables than the host allows.
// They build no command text.
#pragma once

#include <cstdint>

// The callbacks: event, a2 .. a5, dialog, a7 (a5 and a7 unused).  A
// non-zero high word of the event returns at once.
void CBTSLS(std::int32_t event, std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
            std::int32_t dialog, std::int32_t a7);
void CBWLSQ(std::int32_t event, std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
            std::int32_t dialog, std::int32_t a7);
// Library start-up: 1 when instance is not 0, else 0.
std::int32_t CBKMAIN(std::int32_t instance, std::int32_t segment, std::int32_t heap, const char* command_line);

// Helpers.
void CBKCOPY(std::int32_t source, std::int32_t target, std::int32_t dialog);
void CBKINSTR(std::int32_t explanatory, std::int32_t instruments, std::int32_t dialog);
void CBKNEWV(std::int32_t dialog);
void CBKDESEL(std::int32_t list, std::int32_t other, std::int32_t dialog);
