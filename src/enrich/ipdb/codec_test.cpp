/*
 * Checks the file form from both ends: the exact bytes that `Encode` writes, and what `Decode`
 * makes of files built through the protobuf classes or by hand. Round trips compare the answers of
 * `Query`, so they cover the tries and the attribute store together. The merge tests also hold
 * `Decode` to protobuf's own parser, which must lead to the same database from the same bytes.
 */
#include "enrich/ipdb/codec.h"

#include <grisolet/tree.pb.h>
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "testkit/results.h"

namespace marrowgate::ipdb {
namespace {

namespace pb = ::grisolet;
using testkit::ErrorOf;
using testkit::Must;
using Attrs = IntelligenceDB::Attrs;

TEST(Codec, WritesANodeForEveryBit) {
  IntelligenceDB db;
  Must(db.Insert("64.0.0.0/2", {{"k", {Proxy{"P"}}}}));
  // The attribute itself stands only in the store; the node holds a reference to its key. The IPv6
  // root is written though its trie is empty. With one entry in each map, the order of map entries
  // cannot vary the bytes.
  EXPECT_EQ(base::EncodeHex(base::AsBytes(Encode(db))),
            "0a160a140820"              // ip_v4, root, pos 32
            "1210081f1a0c081e"          // unset, pos 31, set, pos 30
            "22080a016b12032a016b"      // data: k, attr_key k
            "12050a03088001"            // ip_v6, root, pos 128
            "1a0a0a016b120532032a0150"  // attrs_store: k, proxy_attr P
  );
}

TEST(Codec, KeepsEveryKindOfAttribute) {
  // The empty key cannot serve as a reference, because the decoder reads an empty attr_key as
  // none, so that attribute has to travel inside the node. The L4 cases keep apart no L4, an L4
  // without a port, and a port of 0.
  const Attrs attrs = {{"", {Proxy{"inline"}}},
                       {"app", {App{"a", "b", "c"}}},
                       {"app, empty l4", {App{"a", "b", "c", L4{}}}},
                       {"app, port 0", {App{"a", "b", "c", L4{0, "tcp"}}}},
                       {"as", {As{base::IPPrefix::Parse("2001:db8::/32"), 64500, "org"}}},
                       {"as, no prefix", {As{{}, 1}}},
                       {"cloud", {Cloud{"a", "b", "c"}}},
                       {"threat", {ThreatEvent{Timestamp{1, 2}, "ip", "T", 3, -4, 77}}}};
  IntelligenceDB db;
  const char* const places[] = {"2001:db8::1", "255.255.255.255", "10.0.0.0/8"};
  for (const char* place : places) Must(db.Insert(place, attrs));

  IntelligenceDB decoded = Must(Decode(Encode(db)));
  for (const char* place : places) EXPECT_EQ(Must(decoded.Query(place)), attrs) << place;
  // This address differs from 2001:db8::1 in its last bit alone, so an empty answer shows that all
  // 128 bits of the key survived.
  EXPECT_TRUE(Must(decoded.Query("2001:db8::")).empty());
  for (const char* place : places) {
    // The key must last until the final place lets go of it, which shows that decoding counted one
    // reference for each place.
    EXPECT_TRUE(decoded.Get("cloud"));
    Must(decoded.Delete(place, attrs));
  }
  EXPECT_FALSE(decoded.Get("cloud"));

  // The excluded threat is gone from the tries, hence one attribute fewer, but its store entry was
  // written and read back. No prefix refers to it any more, so the next `Encode` leaves it out of
  // the store as well.
  decoded = Must(Decode(Encode(db, {{DataType::Threat}})));
  EXPECT_EQ(Must(decoded.Query("10.0.0.1")).size(), attrs.size() - 1);
  EXPECT_TRUE(decoded.Get("threat"));
  EXPECT_FALSE(Must(Decode(Encode(decoded))).Get("threat"));
}

TEST(Codec, ReadsWhatOtherWritersMayWrite) {
  pb::IpDb file;
  (*file.mutable_attrs_store())["stored"].mutable_threat_event_attr();
  // Of these four entries two survive. One refers to a key that the store lacks and one has no
  // value at all, so neither gets a slot. A prefix that does not parse becomes no prefix, and the
  // rest of that attribute is kept.
  auto& data = *file.mutable_ip_v4()->mutable_root()->mutable_data();
  data["alias"].set_attr_key("stored");
  data["dangling"].set_attr_key("missing");
  data["empty"];
  data["inline"].mutable_as_attr()->set_prefix("junk");
  // Tag 0x78 is field 15 with a varint, here 1. `Decode` skips fields that are not
  // length-delimited.
  const std::string unknownField = "\x78\x01";

  const IntelligenceDB db = Must(Decode(file.SerializeAsString() + unknownField));
  // The stored threat has no time in the file, yet the decoder always sets one, so the expected
  // value is a zero `Timestamp` and not an empty optional.
  const Attrs expected = {{"alias", {ThreatEvent{Timestamp{}}}}, {"inline", {As{}}}};
  EXPECT_EQ(Must(db.Query("1.2.3.4")), expected);
  EXPECT_TRUE(Must(db.Query("::1")).empty());
  EXPECT_EQ(Must(Must(Decode(Encode(db))).Query("1.2.3.4")), expected);
}

// A message field that comes twice merges with the first, as files written in parts do.
TEST(Codec, MergesWhatComesTwice) {
  pb::IpDb first;
  (*first.mutable_attrs_store())["k"].mutable_proxy_attr()->set_name("stored");
  (*first.mutable_attrs_store())["dropped"].mutable_proxy_attr()->set_name("stored");
  pb::BitNode& root = *first.mutable_ip_v4()->mutable_root();
  (*root.mutable_data())["k"].set_attr_key("k");
  (*root.mutable_data())["dropped"].set_attr_key("dropped");
  (*root.mutable_data())["x"].mutable_proxy_attr()->set_name("first");
  (*root.mutable_data())["gone"].mutable_proxy_attr()->set_name("first");
  (*root.mutable_set()->mutable_data())["deep"].mutable_proxy_attr()->set_name("first");
  // The second part gives "dropped" and "gone" entries without a value, which must erase the
  // earlier ones, while "x" and "deep" take their later value.
  pb::IpDb second;
  (*second.mutable_attrs_store())["dropped"];
  pb::BitNode& again = *second.mutable_ip_v4()->mutable_root();
  (*again.mutable_data())["k"].set_attr_key("k");
  (*again.mutable_data())["x"].mutable_proxy_attr()->set_name("second");
  (*again.mutable_data())["gone"];
  (*again.mutable_set()->mutable_data())["deep"].mutable_proxy_attr()->set_name("second");
  const std::string file = first.SerializeAsString() + second.SerializeAsString();

  IntelligenceDB db = Must(Decode(file));
  const Attrs expected = {
      {"deep", {Proxy{"second"}}}, {"k", {Proxy{"stored"}}}, {"x", {Proxy{"second"}}}};
  EXPECT_EQ(Must(db.Query("200.0.0.1")), expected);
  // Protobuf merges the two parts while parsing, so its output holds each field once. Decoding
  // that must agree with decoding the raw concatenation.
  pb::IpDb merged;
  ASSERT_TRUE(merged.ParseFromString(file));
  EXPECT_EQ(Must(Must(Decode(merged.SerializeAsString())).Query("200.0.0.1")), expected);
  EXPECT_EQ(Must(Must(Decode(Encode(db))).Query("200.0.0.1")), expected);

  EXPECT_FALSE(db.Get("dropped"));
  // `Delete` goes by key alone, so the empty `Proxy` matches. The count of 1 and the vanished key
  // show that merging left a single reference to "k", not two.
  EXPECT_EQ(Must(db.Delete("0.0.0.0/0", {{"k", {Proxy{}}}})), 1);
  EXPECT_FALSE(db.Get("k"));
}

// Within one node too: a child that comes twice is one child.
TEST(Codec, MergesAChildThatComesTwiceInOneNode) {
  pb::BitNode first;
  pb::BitNode second;
  (*first.mutable_set()->mutable_data())["deep"].mutable_proxy_attr()->set_name("first");
  (*second.mutable_set()->mutable_data())["deep"].mutable_proxy_attr()->set_name("second");
  // A tag byte, a length byte and the content. The length fits one byte only below 128, as a
  // varint uses the top bit to say that more follows. Tag 0x0a is field 1, length-delimited.
  const auto field = [](char tag, const std::string& content) {  // of fewer than 128 bytes
    return std::string{tag, static_cast<char>(content.size())} + content;
  };
  // ip_v4 and its root, whose set comes twice
  const std::string file =
      field('\x0a', field('\x0a', first.SerializeAsString() + second.SerializeAsString()));

  const Attrs expected = {{"deep", {Proxy{"second"}}}};
  EXPECT_EQ(Must(Must(Decode(file)).Query("200.0.0.1")), expected);
  pb::IpDb merged;
  ASSERT_TRUE(merged.ParseFromString(file));
  EXPECT_EQ(Must(Must(Decode(merged.SerializeAsString())).Query("200.0.0.1")), expected);
}

TEST(Codec, RefusesACorruptFile) {
  pb::IpDb file;
  pb::BitNode* node = file.mutable_ip_v4()->mutable_root();
  // The root stands for no bits, so 32 children below it spell a full IPv4 address and the 33rd is
  // one too many.
  for (int depth = 0; depth < 33; ++depth) node = node->mutable_set();
  const std::string deep = file.SerializeAsString();
  EXPECT_EQ(ErrorOf(Decode(deep)), "trie is deeper than its addresses are long");

  // ip_v6, root, data: the key "\xe3", attr_key k
  const std::string notUtf8 = "\x12\x0c\x0a\x0a\x22\x08\x0a\x01\xe3\x12\x03\x2a\x01\x6b";
  // In turn: an outer length that runs past the end; field number 0; "<", which reads as the end
  // of a group that never began; a store value that stops inside a varint; a store key that is not
  // UTF-8; and a node key cut off after the first byte of a three-byte character.
  for (const std::string& bytes :
       {deep.substr(0, deep.size() - 1), std::string(1, '\0'), std::string("<html>"),
        std::string("\x1a\x03\x12\x01\xff"), std::string("\x1a\x03\x0a\x01\xff"), notUtf8}) {
    EXPECT_EQ(ErrorOf(Decode(bytes)), "cannot parse invalid wire-format data");
  }
}

}  // namespace
}  // namespace marrowgate::ipdb
