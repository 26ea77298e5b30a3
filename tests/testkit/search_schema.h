#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

// The rules of `SearchCluster` on mappings, settings and documents. They follow general knowledge
// of the two engines, and were not compared with a server.
namespace marrowgate::testkit {

enum class SearchEngine : bool { Elasticsearch, OpenSearch };

/// Thrown where a server would answer with an error.
struct Refusal {
  std::string Reason;
  int Status = 400;
};

void Require(bool condition, std::string reason, int status = 400);

/// Refuses all but an object whose members are among `names`, which stand between blanks.
const boost::json::object& RequireOnly(const boost::json::value& value, std::string_view names);

/// Refuses invalid JSON or UTF-8, duplicate keys, and anything but one object.
boost::json::object ParseStrictObject(std::string_view text);

/// "*" stands for any text.
bool Matches(const std::string& pattern, const std::string& text);

/// The settings and mappings of a template, or of an index with what its documents have added.
class SearchSchema {
 public:
  explicit SearchSchema(SearchEngine engine) : engine_(engine) {}

  /// Takes in the member "template" of a component or index template.
  void Merge(const boost::json::value& fragment);

  /// What can be judged only when all fragments are in.
  void Validate() const;

  bool IsTimeSeries() const { return settings_.contains("index.mode"); }

  struct Findings {
    std::vector<std::string> Malformed;  ///< fields whose values would be lost or cut in silence
    std::vector<std::string> Guessed;    ///< fields that no mapping names
  };

  /// Maps the document's new fields.
  Findings Accept(const boost::json::object& document);

  /// What no two documents of a time series may share: their dimensions and time.
  std::string SeriesPoint(const boost::json::object& document) const;

 private:
  void AddProperties(const std::string& prefix, const boost::json::value& properties);
  void AddField(const std::string& path, const boost::json::object& mapping);
  void CheckMapping(const boost::json::value& mapping) const;
  void CheckSettingNames() const;
  void CheckSort() const;
  const boost::json::object* DynamicTemplate(const std::string& path,
                                             const boost::json::value& value) const;
  std::string RoutingPath() const;

  SearchEngine engine_;
  std::map<std::string, boost::json::value> settings_;  // by dotted name
  std::map<std::string, boost::json::object> fields_;   // the leaves, by path
  std::vector<boost::json::object> dynamic_;
};

}  // namespace marrowgate::testkit
