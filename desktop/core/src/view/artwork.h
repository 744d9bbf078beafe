// The images of the current screen: the payload of the event "artwork" and
// the reply of the command `artwork`, apart from the view. The page shows
// them only with the view whose artworkGeneration equals `generation`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::view {

// One thumbnail of a list row. `image` is a data URL:
// "data:" + media type + ";base64," + the bytes in Base64.
struct ArtworkImage {
  std::string key;  // what a row's poster_key names
  std::string image;

  bool operator==(const ArtworkImage&) const = default;
};

struct Artwork {
  std::uint64_t generation = 0;
  std::optional<std::string> logo;  // data URLs of the shown upload's images
  std::optional<std::string> poster;
  std::optional<std::string> distributor_logo;
  std::vector<ArtworkImage> thumbnails;

  bool operator==(const Artwork&) const = default;
};

}  // namespace orvanta::view
