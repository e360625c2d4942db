/*
 * Defines the one shared instance of every block and returns them to known values at two levels.
 * The session reset assigns a freshly built struct to most blocks, which restores the defaults in
 * the header, and then fills the character fields, which have no defaults there. The command reset
 * clears per-command state and leaves settings that must outlive a command, such as page sizes,
 * split variables and the weight variable.
 */
#include "host/blocks.h"

blk::CMNGLB CMNGLB;
blk::CMNSYM CMNSYM;
blk::CMASYM CMASYM;
blk::CMNDIC CMNDIC;
blk::CMADIC CMADIC;
blk::CMNMTI CMNMTI;
blk::CMNMTX CMNMTX;
blk::CMNIO CMNIO;
blk::CMNSYS CMNSYS;
blk::CMNOBV CMNOBV;
blk::CMNPRL CMNPRL;
blk::CMNPRC CMNPRC;
blk::CMNSPH CMNSPH;
blk::CMNBOX CMNBOX;
blk::CMNLOC CMNLOC;
blk::CMNXY CMNXY;
blk::CMNHIR CMNHIR;
blk::CMNMCH CMNMCH;
blk::CMNFIL CMNFIL;
blk::CMAFIL CMAFIL;
blk::CMNINS CMNINS;
blk::CMNTGT CMNTGT;
blk::CMATGT CMATGT;
blk::CMNTIM CMNTIM;
blk::CMNTAP CMNTAP;
blk::CMNMDF CMNMDF;

namespace quav {
namespace {

void reset_texts() {
    blank(CMASYM.ASYMTEXT);
    blank(CMADIC.ADICNAME);
    blank(CMNIO.IOFILTXT);
    for (auto& line : CMNPRL.PRLLINE) std::memset(line, ' ', sizeof line);
    blank(CMNSPH.SPHTEXT);
    // B1 horizontal, B2 vertical, B6 lower corner, B7 upper corner; the
    // ticks, crossings, joints and continued corners are "+".
    std::memcpy(CMNBOX.BOXCHARS, "-|+++'.++++", 11);
    CMNLOC.LOCDECPT[0] = '.';
    CMNLOC.LOCLSTSP[0] = ',';
    blank(CMATGT.ATGTTEXT);
}

}  // namespace

void reset_blocks_for_session() {
    CMNGLB = blk::CMNGLB{};
    CMNSYM = blk::CMNSYM{};
    CMNDIC = blk::CMNDIC{};
    CMNMTI = blk::CMNMTI{};
    CMNMTX = blk::CMNMTX{};
    CMNIO = blk::CMNIO{};
    CMNSYS = blk::CMNSYS{};
    CMNOBV = blk::CMNOBV{};
    CMNPRC = blk::CMNPRC{};
    CMNXY = blk::CMNXY{};
    CMNHIR = blk::CMNHIR{};
    CMNMCH = blk::CMNMCH{};
    CMNFIL = blk::CMNFIL{};
    CMNINS = blk::CMNINS{};
    CMNTGT = blk::CMNTGT{};
    CMNTIM = blk::CMNTIM{};
    CMNTAP = blk::CMNTAP{};
    CMNMDF = blk::CMNMDF{};
    // Must follow the CMNIO assignment above: a fresh CMNIO holds zero bytes in IOFILTXT, and
    // these fields are read as blank-padded.
    reset_texts();
    blank(CMAFIL.AFILLABL);
}

void reset_blocks_for_command() {
    CMNGLB.GLBERRFL = 0;
    CMNGLB.GLBEOCAS = 0;
    CMNGLB.GLBEOGRP = 0;
    CMNGLB.GLBEOMAT = 0;
    CMNGLB.GLBREPAS = 0;
    CMNGLB.GLBCVSIZ = 0;
    CMNGLB.GLBNEWVL = 0;
    CMNGLB.GLBCASIX = 0;
    CMNGLB.GLBCASNO = 0;
    CMNGLB.GLBCASWT = 1.0;
    for (auto& s : CMNGLB.GLBSTATS) s = 0;
    for (auto& o : CMNGLB.GLBOPTNS) o = 0;
    for (auto& k : CMNGLB.GLBSPKEY) k = 0.0;
    CMNSYM = blk::CMNSYM{};
    blank(CMASYM.ASYMTEXT);
    CMNMTI = blk::CMNMTI{};
    CMNMTX = blk::CMNMTX{};
    // Cleared cell by cell because IONCELL in the same block keeps its value.
    for (auto& c : CMNIO.IOCELLS) c = 0;
    blank(CMNIO.IOFILTXT);
    blank(CMNSPH.SPHTEXT);
    CMNXY.XYHANDLE = 0;
    CMNXY.XY0004 = 0;
    CMNXY.XY003C = CMNHIR.HIRCHART;
    CMNDIC.DICCURID = 1;
    CMNOBV.OBV0448 = 0;
    CMNOBV.OBVGRPNO = 0;
    CMNTGT = blk::CMNTGT{};
    // Just the two positions go; the other CMNTIM fields are settings that carry over to the next
    // command.
    CMNTIM.TIMSPLPS = 0;
    CMNTIM.TIMDIRPS = 0;
    CMNMDF = blk::CMNMDF{};
}

}  // namespace quav
