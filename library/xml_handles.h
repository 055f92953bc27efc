/* Owning handles for libxml2's documents, XPath contexts and results, and the strings it returns,
 * shared by the HTML reducer and the feed parser. */
#ifndef ZEL_LIBRARY_XML_HANDLES_H
#define ZEL_LIBRARY_XML_HANDLES_H

#include <libxml/tree.h>
#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>

#include <memory>

namespace zel::xml
{
template <auto release>
struct Deleter
{
	template <typename T>
	void operator()(T *p) const
	{
		release(p);
	}
};
using Document = std::unique_ptr<xmlDoc, Deleter<xmlFreeDoc>>;
using XPathContext = std::unique_ptr<xmlXPathContext, Deleter<xmlXPathFreeContext>>;
using XPathResult = std::unique_ptr<xmlXPathObject, Deleter<xmlXPathFreeObject>>;
// xmlFree is a pointer variable that may be swapped at run time, so it is read at each call.
struct XmlFree
{
	void operator()(xmlChar *p) const { xmlFree(p); }
};
using XmlString = std::unique_ptr<xmlChar, XmlFree>;
}  // namespace zel::xml

#endif
