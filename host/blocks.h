// The host's shared data blocks.  One struct per block, named after the block;
// the host owns one instance of each (declared below under the same name).
//
// Types: flags are 4-byte cells of which only the first byte matters (0 clear,
// 1 set); texts are blank-padded character fields; a "cell8" holds a 64-bit
// real or 8 characters (use cell8_text / set_cell8_text for the latter).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace blk {

using flag = std::int32_t;
using i32 = std::int32_t;
using f64 = double;
using f32 = float;
using cell8 = double;

// Run state.
struct CMNGLB {
    f64 GLBCASWT = 1.0;
    f64 GLBSYSMS = -1.7976931348623157e308;
    cell8 GLBSPKEY[8] = {};
    i32 GLBWKFIL = 7;
    i32 GLBLSTUN = 6;
    i32 GLBSCRFL = 8;
    i32 GLBCASIX = 0;
    i32 GLBLNLFT = 999999;
    i32 GLBPGLEN = 999999;
    i32 GLBPGWID = 132;
    i32 GLBCVSIZ = 0;
    i32 GLBNEWVL = 0;
    i32 GLBWTVAR = 0;
    flag GLBSTOP = 0;
    flag GLBERRFL = 0;
    flag GLBEOCAS = 0;
    flag GLBEOGRP = 0;
    flag GLBREPAS = 0;
    flag GLBSTATS[31] = {};  // element k at [k]; [0] unused
    flag GLBOPTNS[31] = {};  // element k at [k]; [0] unused
    flag GLBEOMAT = 0;
    i32 GLBSPLVR[9] = {};    // split variable k at [k]; [0] unused
    i32 GLBNSPLT = 0;
    i32 GLBCASNO = 0;
    i32 GLBICCHR = 88;
    f32 GLB0058 = -3.4028235e38f;
    flag GLB01EC = 1;
    flag GLB01F4 = 0;
    flag GLB00DC = 0;
};

// The current token (numeric part).
struct CMNSYM {
    f64 SYMVALUE = 0.0;
    i32 SYMTYPE = 1;
    i32 SYMLEN = 0;
    i32 SYMCODE = 0;
    i32 SYMPOS = 0;
};

// The current token (text part): 256 characters and one spare.
struct CMASYM {
    char ASYMTEXT[257];
};

// The dictionary record and selection (numeric part).
struct CMNDIC {
    cell8 DICMISSV[3] = {};
    i32 DICLABPT = 0;
    i32 DICVLPOS = 0;
    i32 DICNVLAB = 0;
    i32 DICPRFMT = 0;
    i32 DICWRFMT = 0;
    i32 DICMSCOD = 0;
    i32 DICCURID = 1;
    i32 DICNVARS = 0;
    i32 DICVTYPE = 0;
    i32 DIC0040 = 0;
    i32 DICFILHD = 0;
};

// The dictionary record (text part).
struct CMADIC {
    char ADICNAME[8];
};

// Matrix input.
struct CMNMTI {
    cell8 MTISPKEY[16] = {};
    i32 MTIUNIT = 0;
    i32 MTIDICID = 0;
    i32 MTIRECIX = 0;
    i32 MTINVARS = 0;
    i32 MTINSPLT = 0;
    i32 MTIROWTY = 0;
    flag MTIACTIV = 0;
    flag MTI0064 = 0;
};

// Matrix output.
struct CMNMTX {
    i32 MTXUNIT = 0;
    i32 MTXDICID = 0;
    flag MTXACTIV = 0;
    flag MTX001C = 0;
};

struct CMNIO {
    i32 IONCELL = 16;
    i32 IOCELLS[17] = {};  // cell k at [k]; [0] unused
    char IOFILTXT[255];
};

struct CMNSYS {
    i32 SYSWFILE = 1;
    flag SYS0124 = 0;
    flag SYS012C = 0;
};

struct CMNOBV {
    flag OBV0448 = 0;
    flag OBV0454 = 0;
    flag OBV0420 = 0;
    i32 OBVGRPNO = 0;
};

// Printing.
struct CMNPRL {
    char PRLLINE[8][255];
};
struct CMNPRC {
    i32 PRCLEN[17] = {};  // element k at [k]; element 8 is PRC001C
};
struct CMNSPH {
    char SPHTEXT[255];
};
struct CMNBOX {
    char BOXCHARS[11];
};
struct CMNLOC {
    char LOCDECPT[1];
    char LOCLSTSP[1];
};

// Charts.
struct CMNXY {
    flag XY003C = 0;
    i32 XYHANDLE = 0;
    i32 XY0004 = 0;
    i32 XY0044 = 1;
};
struct CMNHIR {
    flag HIRCHART = 0;
};

// Machine constants.
struct CMNMCH {
    f64 MCHBIG = 1.7976931348623157e308;
    f64 MCHNEGBG = -1.7976931348623157e308;
    f64 MCHTOL = 2.220446049250313e-16;
    f64 MCH00A8 = 1.0e150;
    f64 MCH00B8 = 1.0e75;
    f32 MCHR4BIG = 3.4028235e38f;
    f32 MCHR4NEG = -3.4028235e38f;
    i32 MCH0084 = INT32_MIN;
};

// File fields.
struct CMNFIL {
    i32 FIL0000 = 0;
    i32 FIL0008 = 0;
    i32 FIL010C = 0;
};
struct CMAFIL {
    char AFILLABL[64];
};
struct CMNINS {
    i32 INS0018 = 0;
};

// Regression engine.
struct CMNTGT {
    i32 TGTPRCID = 0;
    i32 TGTTTLEN = 0;
    i32 TGTNKIND = 0;
    flag TGTPRED = 0;
    flag TGTRESID = 0;
    flag TGTSVWGT = 0;
    i32 TGTAPPLY = 0;
    i32 TGTAPPOS = 0;
    i32 TGTLSTIX = 0;
    i32 TGTLST2X = 0;
    i32 TGTNLIST = 0;
    i32 TGT01A0 = 0;
    i32 TGTNAMCP = 0;
    i32 TGTNNEWV = 0;
    f64 TGTNCASE = 0.0;
    f64 TGTNUNWT = 0.0;
    i32 TGTSPLCT = 0;
    i32 TGTNSPLT = 0;
    flag TGT01D8 = 0;
    i32 TGT0104 = 0;
    i32 TGT0194 = 0;
    i32 TGTSFXCT = 0;
};
struct CMATGT {
    char ATGTTEXT[12];
};

// Regression session settings and model-store positions.
struct CMNTIM {
    i32 TIMWKFIL = 9;
    i32 TIMSPLPS = 0;
    i32 TIMDIRPS = 0;
    flag TIMMISS = 0;
    i32 TIMPRINT = 2;
    i32 TIMNEWVR = 1;
    flag TIMCONST = 1;
    f64 TIMCINPC = 95.0;
    f64 TIM0010 = 0.0001;
    flag TIM0280 = 0;
    flag TIM0284 = 0;
};

struct CMNTAP {
    i32 TAPCELLS[7] = {};  // cell k at [k]
};
struct CMNMDF {
    i32 MDFMODPS = 0;
    i32 MDFNAMPS = 0;
    i32 MDFCURPS = 0;
    i32 MDFAPPPS = 0;
    i32 MDFNREC = 0;
};

}  // namespace blk

// The host's instances.
extern blk::CMNGLB CMNGLB;
extern blk::CMNSYM CMNSYM;
extern blk::CMASYM CMASYM;
extern blk::CMNDIC CMNDIC;
extern blk::CMADIC CMADIC;
extern blk::CMNMTI CMNMTI;
extern blk::CMNMTX CMNMTX;
extern blk::CMNIO CMNIO;
extern blk::CMNSYS CMNSYS;
extern blk::CMNOBV CMNOBV;
extern blk::CMNPRL CMNPRL;
extern blk::CMNPRC CMNPRC;
extern blk::CMNSPH CMNSPH;
extern blk::CMNBOX CMNBOX;
extern blk::CMNLOC CMNLOC;
extern blk::CMNXY CMNXY;
extern blk::CMNHIR CMNHIR;
extern blk::CMNMCH CMNMCH;
extern blk::CMNFIL CMNFIL;
extern blk::CMAFIL CMAFIL;
extern blk::CMNINS CMNINS;
extern blk::CMNTGT CMNTGT;
extern blk::CMATGT CMATGT;
extern blk::CMNTIM CMNTIM;
extern blk::CMNTAP CMNTAP;
extern blk::CMNMDF CMNMDF;

namespace quav {

// Text held in an 8-byte cell (split keys, string values, names in cells).
inline void set_cell8_text(blk::cell8& c, std::string_view text) {
    char buf[8];
    std::memset(buf, ' ', 8);
    if (!text.empty()) std::memcpy(buf, text.data(), text.size() < 8 ? text.size() : 8);
    std::memcpy(&c, buf, 8);
}
inline std::string_view cell8_text(const blk::cell8& c) {
    return std::string_view(reinterpret_cast<const char*>(&c), 8);
}

// Blank-fills a fixed text field.
template <std::size_t N>
inline void blank(char (&field)[N]) {
    std::memset(field, ' ', N);
}
// Copies text into a fixed field, blank-padded and cut to its size.
template <std::size_t N>
inline void set_text(char (&field)[N], std::string_view text) {
    std::memset(field, ' ', N);
    if (!text.empty()) std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}
// The field without its trailing blanks.
template <std::size_t N>
inline std::string_view trimmed(const char (&field)[N]) {
    std::size_t n = N;
    while (n > 0 && field[n - 1] == ' ') --n;
    return std::string_view(field, n);
}

// Puts every block into its start-of-session state.
void reset_blocks_for_session();

// Resets the per-command fields (before each command): the fields the host
// clears or sets before every entry.  Session fields keep their values.
void reset_blocks_for_command();

}  // namespace quav
