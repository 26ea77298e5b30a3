#include "snmp/snmpclient/client.h"
