// Message and text catalogues embedded at build time (host/messages, host/texts).
#pragma once

namespace quav {

struct CatalogueEntry {
    int number;
    const char* text;  // nullptr ends a table
};

extern const CatalogueEntry kMessageCatalogue[];
extern const CatalogueEntry kTextCatalogue[];

// Text of a message or host text by number; nullptr when there is none.
const char* message_text(int number);
const char* host_text(int number);

}  // namespace quav
