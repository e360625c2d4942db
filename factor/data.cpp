// The FACTOR data block and its defaults.
#include "factor/data.h"

FactorData FAC;

std::int32_t fac_default_width(std::int32_t page_width) {
    // The loadings printer needs room for at least one factor column beside
    // the names, and the line buffers hold 255 characters.
    if (page_width < 72) return 72;
    if (page_width > 255) return 255;
    return page_width;
}

std::int32_t* fac_option_block() { return reinterpret_cast<std::int32_t*>(&FAC.FABLANK); }

void FACINIT() {
    // The entry's own fields survive the reset.
    const blk::i32 scratch_dictionary = FAC.FASCRDIC;
    const blk::i32 saved_dictionary = FAC.FASVDCID;
    const blk::i32 analyses = FAC.FANANAL;

    FAC = FactorData{};
    FAC.FASCRDIC = scratch_dictionary;
    FAC.FASVDCID = saved_dictionary;
    FAC.FANANAL = analyses;
    FAC.FAWIDTH = fac_default_width(CMNGLB.GLBPGWID);

    CMNMTX.MTXACTIV = 0;
    CMNMTI.MTIACTIV = 0;
    CMNMTI.MTINSPLT = 0;
}
