#pragma once

#include <string>
#include <vector>

// One-shot modes of the app binary that show the server data model at work.
namespace modelmodes {

// kvt-tablet page ID [SORT]: a page layout with its screen type, cells and
// widgets; for a grid, the products of every page as it pages to the end.
int pageMode(const std::vector<std::string>& args);
// kvt-tablet product ID: a product's detail with its images and videos.
int productMode(const std::vector<std::string>& args);

} // namespace modelmodes
