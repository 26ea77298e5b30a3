/*
 * Holds the bit names for protocol flag words and binds them to element codes. Where the word can
 * be used as it arrives, a row applies Flags to its table directly. The declared functions handle
 * words that need work first, such as shifting, reversing or expanding a lone flag, and then look
 * up names in the same tables. A bit's position here therefore has to agree with what those
 * functions produce.
 */
#pragma once

#include "translate/flags.h"

namespace marrowgate::translate {

// tcpFlags writes the bits and an empty tag list even for zero. 18 gives "SYN" and "ACK", but a
// signed 18 gets no tags.
inline constexpr Flag kTcpFlags[] = {
    Bit(0, "FIN"), Bit(1, "SYN"), Bit(2, "RST"), Bit(3, "PSH"), Bit(4, "ACK"),
    Bit(5, "URG"), Bit(6, "ECE"), Bit(7, "CWR"), Bit(8, "NS"),
};

// The bit number is the option kind, counted from the least significant bit. tcpOptions brings
// words of four or eight bytes into this order before the lookup. Bits 25 and 31 to 33 have no
// row.
inline constexpr Flag kTcpOptions[] = {
    Bit(0, "End of Option List"),
    Bit(1, "No-Operation"),
    Bit(2, "Maximum Segment Size"),
    Bit(3, "Window Scale"),
    Bit(4, "SACK Permitted"),
    Bit(5, "SACK"),
    Bit(6, "Echo"),
    Bit(7, "Echo Reply"),
    Bit(8, "Timestamps"),
    Bit(9, "Partial Order Connection Permitted"),
    Bit(10, "Partial Order Service Profile"),
    Bit(11, "CC"),
    Bit(12, "CC.NEW"),
    Bit(13, "CC.ECHO"),
    Bit(14, "TCP Alternate Checksum Request"),
    Bit(15, "TCP Alternate Checksum Data"),
    Bit(16, "Skeeter"),
    Bit(17, "Bubba"),
    Bit(18, "Trailer Checksum"),
    Bit(19, "MD5 Signature"),
    Bit(20, "SCPS Capabilities"),
    Bit(21, "Selective Negative ACKs"),
    Bit(22, "Record Boundaries"),
    Bit(23, "Corruption Experienced"),
    Bit(24, "SNAP"),
    Bit(26, "TCP Compression Filter"),
    Bit(27, "Quick-Start Response"),
    Bit(28, "User Timeout"),
    Bit(29, "TCP Authentication"),
    Bit(30, "Multipath TCP"),
    Bit(34, "TCP Fast Open Cookie"),
};

// "UNKNOWN" names several positions, so it can repeat in the tags: 0x8000000C gives it twice,
// followed by "RR".
inline constexpr Flag kIpV4Options[] = {
    Bit(0, "UMP"),     Bit(1, "QS"),      Bit(2, "UNKNOWN"), Bit(3, "UNKNOWN"), Bit(4, "UNKNOWN"),
    Bit(5, "UNKNOWN"), Bit(6, "EXP"),     Bit(7, "UNKNOWN"), Bit(8, "IMITD"),   Bit(9, "EIP"),
    Bit(10, "TR"),     Bit(11, "RTRALT"), Bit(12, "ADDEXT"), Bit(13, "SDB"),    Bit(14, "NSAPA"),
    Bit(15, "DPS"),    Bit(16, "SID"),    Bit(17, "SSR"),    Bit(18, "ZSU"),    Bit(19, "MTUP"),
    Bit(20, "MTUR"),   Bit(21, "FINN"),   Bit(22, "VISA"),   Bit(23, "ENCODE"), Bit(24, "EOOL"),
    Bit(25, "NOP"),    Bit(26, "SEC"),    Bit(27, "LSR"),    Bit(28, "TS"),     Bit(29, "E-SEC"),
    Bit(30, "CIPSO"),  Bit(31, "RR"),
};

// The named bits lie in the upper half of a 32-bit word; 0x20000 is "AH".
inline constexpr Flag kIpV6ExtHeader[] = {
    Bit(16, "PAY"), Bit(17, "AH"),   Bit(18, "ESP"), Bit(19, "MOB"), Bit(25, "FRA1"),
    Bit(26, "RH"),  Bit(27, "FRA0"), Bit(28, "UNK"), Bit(30, "HOP"), Bit(31, "DST"),
};

// Positions count after the flags are moved to the bottom. ipFragFlagsByte shifts its octet right
// by 5, so 64 becomes 2, "DF", while code 334 uses its word as it is.
inline constexpr Flag kIpFragFlagsBits[] = {
    Bit(0, "MF"),
    Bit(1, "DF"),
};

// dnsFlagAa passes 64 as its mask, which must stay equal to the bit of "AA".
inline constexpr Flag kDnsFlags[] = {
    Bit(0, "CD"), Bit(1, "AD"), Bit(2, "Z"), Bit(3, "RA"), Bit(4, "RD"), Bit(5, "TC"), Bit(6, "AA"),
};

// dnsExtFlagDo relies on this bit in the same way, with mask 32768.
inline constexpr Flag kDnsExtFlags[] = {
    Bit(15, "DO"),
};

inline constexpr Flag kLacpState[] = {
    Bit(0, "LACP Activity"),   Bit(1, "LACP Timeout"), Bit(2, "Aggregation"),
    Bit(3, "Synchronization"), Bit(4, "Collecting"),   Bit(5, "Distributing"),
    Bit(6, "Defaulted"),       Bit(7, "Expired"),
};

// Bits 4 and 5 are not flags but a version number that vxlanFlags writes separately: 40 gives
// "Valid VNI" and version 2.
inline constexpr Flag kVxlanFlags[] = {
    Bit(0, "OAM"),
    Bit(1, "BUM Traffic"),
    Bit(2, "Next Protocol"),
    Bit(3, "Valid VNI"),
};

inline constexpr Flag kIfaFlags[] = {
    Bit(0, "Checksum"),   Bit(1, "Turn Around"),       Bit(2, "Inband"),
    Bit(3, "Tail Stamp"), Bit(4, "Metadata Fragment"),
};

inline constexpr Flag kIfaMetadataActionVector[] = {
    Bit(6, "Color Mark"),
    Bit(7, "Packet Loss"),
};

inline constexpr Flag kCiscoWaasConnMode[] = {
    Bit(0, "TCP Flow Optimization"),
    Bit(1, "Data Redundancy Elimination"),
    Bit(2, "Lempel-Ziv"),
    Bit(3, "Accelerate HTTP"),
    Bit(4, "Accelerate SSL"),
};

// The two lowest bits mark the frame as U-format and carry no name, so 0x07 yields just
// "STARTDT_act".
inline constexpr Flag kIec104ApciCntrlUFormat[] = {
    Bit(2, "STARTDT_act"), Bit(3, "STARTDT_con"), Bit(4, "STOPDT_act"),
    Bit(5, "STOPDT_con"),  Bit(6, "TESTFR_act"),  Bit(7, "TESTFR_con"),
};

inline constexpr Flag kMysqlCapabilityFlags[] = {
    Bit(0, "CLIENT_LONG_PASSWORD"),
    Bit(1, "CLIENT_FOUND_ROWS"),
    Bit(2, "CLIENT_LONG_FLAG"),
    Bit(3, "CLIENT_CONNECT_WITH_DB"),
    Bit(4, "CLIENT_NO_SCHEMA"),
    Bit(5, "CLIENT_COMPRESS"),
    Bit(6, "CLIENT_ODBC"),
    Bit(7, "CLIENT_LOCAL_FILES"),
    Bit(8, "CLIENT_IGNORE_SPACE"),
    Bit(9, "CLIENT_PROTOCOL_41"),
    Bit(10, "CLIENT_INTERACTIVE"),
    Bit(11, "CLIENT_SSL"),
    Bit(12, "CLIENT_IGNORE_SIGPIPE"),
    Bit(13, "CLIENT_TRANSACTIONS"),
    Bit(14, "CLIENT_RESERVED"),
    Bit(15, "CLIENT_SECURE_CONNECTION"),
    Bit(16, "CLIENT_MULTI_STATEMENTS"),
    Bit(17, "CLIENT_MULTI_RESULTS"),
    Bit(18, "CLIENT_PS_MULTI_RESULTS"),
    Bit(19, "CLIENT_PLUGIN_AUTH"),
    Bit(20, "CLIENT_CONNECT_ATTRS"),
    Bit(21, "CLIENT_PLUGIN_AUTH_LENENC_CLIENT_DATA"),
    Bit(22, "CLIENT_CAN_HANDLE_EXPIRED_PASSWORDS"),
    Bit(23, "CLIENT_SESSION_TRACK"),
    Bit(24, "CLIENT_DEPRECATE_EOF"),
};

Translator tcpFlags;
BytesTranslator tcpOptions;
// For the two DNS functions a raw zero writes nothing. Otherwise the bits are the flag's mask, and
// the lowest raw bit decides whether the tag appears.
UintTranslator ipFragFlagsByte, dnsFlagAa, dnsExtFlagDo, vxlanFlags;

// For a zero word, ForZero::Nothing writes no field, ForZero::Bits the bits alone, and
// ForZero::Both the bits with an empty tag list. KeepLevel::Always keeps the bits of code 150 even
// when identifiers are otherwise dropped.
inline constexpr Row kProtocolFlagRows[] = {
    {150, Flags<kCiscoWaasConnMode, ForZero::Both, KeepLevel::Always>},
    {185, Flags<kDnsFlags, ForZero::Nothing>},
    {187, On<dnsFlagAa>},
    {188, Flags<kDnsExtFlags, ForZero::Nothing>},
    {189, On<dnsExtFlagDo>},
    {233, Flags<kIec104ApciCntrlUFormat, ForZero::Nothing>},
    {308, Flags<kIfaFlags, ForZero::Bits>},
    {309, Flags<kIfaMetadataActionVector, ForZero::Bits>},
    {333, On<ipFragFlagsByte>},
    {334, Flags<kIpFragFlagsBits, ForZero::Bits>},
    {337, Flags<kIpV4Options, ForZero::Nothing>},
    {338, Flags<kIpV6ExtHeader, ForZero::Nothing>},
    {377, Flags<kLacpState, ForZero::Nothing>},
    {402, Flags<kMysqlCapabilityFlags, ForZero::Nothing>},
    {621, tcpFlags},
    {623, On<tcpOptions>},
    {1081, On<vxlanFlags>},
};

}  // namespace marrowgate::translate
