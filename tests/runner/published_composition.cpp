/* A composition for the protocol tests that publishes ports: an input of an enumeration type (its
 * menu comes from the runtime's by-name look-ups), an integer input, an input whose details are not
 * JSON, and an output that counts the published input events. Its one plain port, Node__value,
 * sends telemetry as generated code does when it is set or its node fires. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "runtime/composition.h"
#include "runtime/telemetry.h"

namespace {

char *inputNames[] = {const_cast<char *>("mode"), const_cast<char *>("count"), const_cast<char *>("broken")};
char *inputTypes[] = {const_cast<char *>("ZelRunnerTestChoice"), const_cast<char *>("ZelInteger"),
					  const_cast<char *>("ZelRunnerTestChoice")};
char *inputDetails[] = {const_cast<char *>(R"({"default":"first"})"), const_cast<char *>(R"({"default":0})"),
						const_cast<char *>("not json")};
char *outputNames[] = {const_cast<char *>("fired")};
char *outputTypes[] = {const_cast<char *>("ZelInteger")};
char *outputDetails[] = {const_cast<char *>("{}")};

std::mutex lock;
std::map<std::string, std::string> publishedValues = {{"mode", "\"first\""}, {"count", "0"}, {"broken", "\"first\""}};
int firedCount = 0;
long long nodeValue = 0;

char *copy(const std::string &text)
{
	return strdup(text.c_str());
}

// As generated code: summaries are made only when they will be sent.
void sendValueTelemetry(bool isOutput)
{
	char summary[32];
	snprintf(summary, sizeof summary, "%lld", nodeValue);
	const char *shown = zelShouldSendPortDataTelemetry("Node__value") ? summary : nullptr;
	if (isOutput)
		sendOutputPortsUpdated("Node__value", true, shown);
	else
		sendInputPortsUpdated("Node__value", false, true, shown);
}

}

extern "C" {

void zelSetup(void) {}
void zelCleanup(void) {}
void zelInstanceInit(void) {}
void zelInstanceFini(void) {}
void zelInstanceTriggerStart(void) {}
void zelInstanceTriggerStop(void) {}

char *zelGetPortValue(const char *portIdentifier, int serialization)
{
	std::lock_guard<std::mutex> guard(lock);
	return strcmp(portIdentifier, "Node__value") == 0 ? copy(std::to_string(nodeValue)) : nullptr;
}

void zelSetInputPortValue(const char *portIdentifier, const char *valueAsJsonText)
{
	std::lock_guard<std::mutex> guard(lock);
	if (strcmp(portIdentifier, "Node__value") != 0)
		return;
	nodeValue = strtoll(valueAsJsonText, nullptr, 10);
	sendValueTelemetry(false);
}

void fireTriggerPortEvent(const char *portIdentifier)
{
	std::lock_guard<std::mutex> guard(lock);
	if (strcmp(portIdentifier, "Node__fire") != 0)
		return;
	sendNodeExecutionStarted("Node");
	++nodeValue;
	sendNodeExecutionFinished("Node");
	sendValueTelemetry(true);
}

int getPublishedInputPortCount(void) { return 3; }
int getPublishedOutputPortCount(void) { return 1; }
char **getPublishedInputPortNames(void) { return inputNames; }
char **getPublishedOutputPortNames(void) { return outputNames; }
char **getPublishedInputPortTypes(void) { return inputTypes; }
char **getPublishedOutputPortTypes(void) { return outputTypes; }
char **getPublishedInputPortDetails(void) { return inputDetails; }
char **getPublishedOutputPortDetails(void) { return outputDetails; }

// The interprocess form is told apart so that a test can see the flag arrive.
char *getPublishedInputPortValue(const char *portName, bool isInterprocess)
{
	std::lock_guard<std::mutex> guard(lock);
	auto value = publishedValues.find(portName);
	if (value == publishedValues.end())
		return nullptr;
	return copy(isInterprocess ? "{\"interprocess\":" + value->second + "}" : value->second);
}

char *getPublishedOutputPortValue(const char *portName, bool isInterprocess)
{
	std::lock_guard<std::mutex> guard(lock);
	return strcmp(portName, "fired") == 0 ? copy(std::to_string(firedCount)) : nullptr;
}

void setPublishedInputPortValue(const char *portName, const char *valueAsJsonText)
{
	std::lock_guard<std::mutex> guard(lock);
	if (publishedValues.count(portName))
		publishedValues[portName] = valueAsJsonText;
}

void firePublishedInputPortEvent(const char *portName)
{
	std::lock_guard<std::mutex> guard(lock);
	if (!publishedValues.count(portName))
		return;
	++firedCount;
	const std::string summary = std::to_string(firedCount);
	sendPublishedOutputPortsUpdated("fired", true, summary.c_str());
}
}
