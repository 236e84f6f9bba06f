// The load-balancer service: balancers, listeners, routing rules,
// middlewares, target sets, targets, deployments and certificates (list,
// create, read, update, delete) and runtimes (list, read), each under its
// own path below "/loadBalancer".
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/config.h"
#include "apiclient/service/lumexa/lumexa.h"
#include "apiclient/session/session.h"
#include "apiclient/util/jsonutil/record.h"
#include "common/result.h"

namespace tarvenix::apiclient::lumexa {

// ---- Operation records ---------------------------------------------------------
//
// Plain records, written member by member in this order; absent members are
// left out, so a create sends {"balancer":{...}} and a target's create with
// its target set {"targetSetId":"...","target":{...}}.

// clang-format off
#define TARVENIX_LUMEXA_NO_FIELDS(FIELD)

// Each list calls FIELD with a type, a member name and a JSON key with its options, once per
// member; the record macro supplies FIELD later. This one shapes four records: create's input and
// output, read's output and update's input. The optional lets an answer without items leave
// Balancer empty.
#define TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::LoadBalancer>, Balancer, "balancer,omitempty")

// Input of read and delete. ServiceOp hands the value to the collection as the path id, so this
// JSON key is not what names it in the request.
#define TARVENIX_LUMEXA_LOAD_BALANCER_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty")

// ServiceOp fills this member from the collection's vector. The answer is not decoded into the
// output record, since the collection knows only the element type.
#define TARVENIX_LUMEXA_LOAD_BALANCER_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::LoadBalancer>, Balancers, "balancers,omitempty")

// Optional because unset and empty differ: nullopt sends no filter, while "" sends deploymentId
// with an empty value.
#define TARVENIX_LUMEXA_LOAD_BALANCER_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deploymentId,omitempty")

// The type is written lumexa::Listener because the member has the same name: unqualified, Listener
// would change its meaning within the struct, which the language does not allow. The other lists
// qualify their record types in the same way.
#define TARVENIX_LUMEXA_LISTENER_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Listener>, Listener, "listener,omitempty")

// The id stands on its own here, while an update takes it from the ID inside its Listener.
#define TARVENIX_LUMEXA_LISTENER_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, ListenerID, "listenerId,omitempty")

// A vector and not an optional one, so callers can loop over it without testing for presence
// first.
#define TARVENIX_LUMEXA_LISTENER_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Listener>, Listeners, "listeners,omitempty")

// Listeners, routing rules, middlewares and target sets each have their own list with this same
// single row, so a filter added to one does not reach the others. ServiceOp must also pass a new
// filter on by hand.
#define TARVENIX_LUMEXA_LISTENER_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty")

// The same rows shape what is sent and what is returned, so a member added here appears in the
// inputs of create and update and in the outputs of create and read.
#define TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::RoutingRule>, RoutingRule, "routingRule,omitempty")

// Shared by read and delete, so a member added for one of them also appears in the other.
#define TARVENIX_LUMEXA_ROUTING_RULE_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, RoutingRuleID, "routingRuleId,omitempty")

#define TARVENIX_LUMEXA_ROUTING_RULE_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::RoutingRule>, RoutingRules, "routingRules,omitempty")

// Narrows rules to one balancer; there is no row for narrowing them by listener.
#define TARVENIX_LUMEXA_ROUTING_RULE_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty")

// ServiceOp names this member twice, in designated initialisers for the outputs and as a member
// pointer for the update, so renaming it means changing both.
#define TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Middleware>, Middleware, "middleware,omitempty")

// An id of "." or ".." is refused as well as an empty one, since as a path segment it would point
// to a different path.
#define TARVENIX_LUMEXA_MIDDLEWARE_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, MiddlewareID, "middlewareId,omitempty")

#define TARVENIX_LUMEXA_MIDDLEWARE_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Middleware>, Middlewares, "middlewares,omitempty")

#define TARVENIX_LUMEXA_MIDDLEWARE_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty")

// The member TargetSet holds the whole record; TargetSetID in the lists below is only the text of
// its id.
#define TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::TargetSet>, TargetSet, "targetSet,omitempty")

// Here the id picks the record itself and goes into the path. In the target lists the same member
// name refers to the set a target belongs to.
#define TARVENIX_LUMEXA_TARGET_SET_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty")

#define TARVENIX_LUMEXA_TARGET_SET_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::TargetSet>, TargetSets, "targetSets,omitempty")

#define TARVENIX_LUMEXA_TARGET_SET_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty")

// Shapes only the inputs of a target's create and update. The set id sits beside the record and
// not inside it, so withoutId, which clears just the ID within Target, leaves it in the body. The
// row order makes targetSetId come before target in the JSON.
#define TARVENIX_LUMEXA_TARGET_BODY_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty") \
  FIELD(std::optional<lumexa::Target>, Target, "target,omitempty")

// TargetID alone picks the record. With TargetSetID "s1" and TargetID "t1", the collection is
// given t1 and nothing of s1, so setting the set id does not narrow a read or a delete.
#define TARVENIX_LUMEXA_TARGET_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty") \
  FIELD(std::optional<std::string>, TargetID, "targetId,omitempty")

// Kept apart from the body rows because the collection returns just a Target, and nothing would
// fill a TargetSetID in an output.
#define TARVENIX_LUMEXA_TARGET_OUTPUT_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Target>, Target, "target,omitempty")

#define TARVENIX_LUMEXA_TARGET_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Target>, Targets, "targets,omitempty")

// The two filters are independent: either, both or neither may be set.
#define TARVENIX_LUMEXA_TARGET_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, BalancerID, "balancerId,omitempty") \
  FIELD(std::optional<std::string>, TargetSetID, "targetSetId,omitempty")

// Shapes the output of ReadRuntime alone, as a runtime has no create or update.
#define TARVENIX_LUMEXA_RUNTIME_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Runtime>, Runtime, "runtime,omitempty")

#define TARVENIX_LUMEXA_RUNTIME_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, RuntimeID, "runtimeId,omitempty")

#define TARVENIX_LUMEXA_RUNTIME_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Runtime>, Runtimes, "runtimes,omitempty")

// Runtimes are narrowed by deployment, as balancers are, and not by balancer.
#define TARVENIX_LUMEXA_RUNTIME_FILTER_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deploymentId,omitempty")

#define TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Deployment>, Deployment, "deployment,omitempty")

// Input of ReadDeployment only; deletion has its own list, next.
#define TARVENIX_LUMEXA_DEPLOYMENT_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deploymentId,omitempty")

// Has the same member name as the id list but the JSON key "deployment". The key counts only when
// the record itself is written out; DeleteDeployment reads the member and passes it on as the path
// id.
#define TARVENIX_LUMEXA_DEPLOYMENT_DELETE_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, DeploymentID, "deployment,omitempty")

#define TARVENIX_LUMEXA_DEPLOYMENT_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Deployment>, Deployments, "deployments,omitempty")

// Certificates stand on their own: neither this body nor the id list refers to a balancer or a
// deployment beside the record.
#define TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS(FIELD) \
  FIELD(std::optional<lumexa::Certificate>, Certificate, "certificate,omitempty")

#define TARVENIX_LUMEXA_CERTIFICATE_ID_FIELDS(FIELD) \
  FIELD(std::optional<std::string>, CertificateID, "certificateId,omitempty")

// Has no filter list to go with it, since ListCertificates takes none.
#define TARVENIX_LUMEXA_CERTIFICATE_LIST_FIELDS(FIELD) \
  FIELD(std::vector<lumexa::Certificate>, Certificates, "certificates,omitempty")

// clang-format on

#define TARVENIX_LUMEXA_OPERATION_RECORD(Record, ROWS)           \
  struct Record {                                                \
    TARVENIX_PLAIN_RECORD_NAMED(Record, "lumexa." #Record, ROWS) \
  }

// Each of these lines defines one struct. #Record turns the name into text and joins it to the
// prefix, here giving "lumexa.ListLoadBalancersInput". The row list is passed by its bare name and
// expanded only inside the record macro, so it has to be defined still at this point.
TARVENIX_LUMEXA_OPERATION_RECORD(ListLoadBalancersInput, TARVENIX_LUMEXA_LOAD_BALANCER_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListLoadBalancersOutput, TARVENIX_LUMEXA_LOAD_BALANCER_LIST_FIELDS);
// Create's and update's inputs have the same rows but are distinct types, so one cannot be passed
// for the other. These two kinds of input are the ones ServiceOp hands over as a request body.
TARVENIX_LUMEXA_OPERATION_RECORD(CreateLoadBalancerInput, TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS);
// A successful Result does not prove that Balancer is set; test the optional before using it.
TARVENIX_LUMEXA_OPERATION_RECORD(CreateLoadBalancerOutput, TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadLoadBalancerInput, TARVENIX_LUMEXA_LOAD_BALANCER_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadLoadBalancerOutput, TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateLoadBalancerInput, TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS);
// Has no members because success itself is the whole answer: ServiceOp returns it empty, and a
// failure travels in the Result's error.
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateLoadBalancerOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteLoadBalancerInput, TARVENIX_LUMEXA_LOAD_BALANCER_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteLoadBalancerOutput, TARVENIX_LUMEXA_NO_FIELDS);

// The listener records repeat the balancers' pattern of ten, with BalancerID as the filter.
TARVENIX_LUMEXA_OPERATION_RECORD(ListListenersInput, TARVENIX_LUMEXA_LISTENER_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListListenersOutput, TARVENIX_LUMEXA_LISTENER_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateListenerInput, TARVENIX_LUMEXA_LISTENER_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateListenerOutput, TARVENIX_LUMEXA_LISTENER_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadListenerInput, TARVENIX_LUMEXA_LISTENER_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadListenerOutput, TARVENIX_LUMEXA_LISTENER_BODY_FIELDS);
// An update input has to hold its record as a std::optional member, since withoutId takes a
// pointer to a member of that type; a plain record here would not compile in ServiceOp.
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateListenerInput, TARVENIX_LUMEXA_LISTENER_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateListenerOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteListenerInput, TARVENIX_LUMEXA_LISTENER_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteListenerOutput, TARVENIX_LUMEXA_NO_FIELDS);

TARVENIX_LUMEXA_OPERATION_RECORD(ListRoutingRulesInput, TARVENIX_LUMEXA_ROUTING_RULE_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListRoutingRulesOutput, TARVENIX_LUMEXA_ROUTING_RULE_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateRoutingRuleInput, TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateRoutingRuleOutput, TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadRoutingRuleInput, TARVENIX_LUMEXA_ROUTING_RULE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadRoutingRuleOutput, TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS);
// The rule's own ID must be set although it does not appear in the body: with RoutingRule.ID "r1"
// the path gets r1.
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateRoutingRuleInput, TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateRoutingRuleOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteRoutingRuleInput, TARVENIX_LUMEXA_ROUTING_RULE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteRoutingRuleOutput, TARVENIX_LUMEXA_NO_FIELDS);

// Output records are built with designated initialisers, so every record here that ServiceOp fills
// has to remain an aggregate; a constructor added by the record macro would break those lines.
TARVENIX_LUMEXA_OPERATION_RECORD(ListMiddlewaresInput, TARVENIX_LUMEXA_MIDDLEWARE_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListMiddlewaresOutput, TARVENIX_LUMEXA_MIDDLEWARE_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateMiddlewareInput, TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateMiddlewareOutput, TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadMiddlewareInput, TARVENIX_LUMEXA_MIDDLEWARE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadMiddlewareOutput, TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateMiddlewareInput, TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateMiddlewareOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteMiddlewareInput, TARVENIX_LUMEXA_MIDDLEWARE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteMiddlewareOutput, TARVENIX_LUMEXA_NO_FIELDS);

// Filters by the owning balancer, while ListTargetsInput can also filter by the set.
TARVENIX_LUMEXA_OPERATION_RECORD(ListTargetSetsInput, TARVENIX_LUMEXA_TARGET_SET_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListTargetSetsOutput, TARVENIX_LUMEXA_TARGET_SET_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateTargetSetInput, TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateTargetSetOutput, TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS);
// This TargetSetID is required for the call to be sent, unlike the one in a target's read input,
// which is not passed on.
TARVENIX_LUMEXA_OPERATION_RECORD(ReadTargetSetInput, TARVENIX_LUMEXA_TARGET_SET_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadTargetSetOutput, TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateTargetSetInput, TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateTargetSetOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteTargetSetInput, TARVENIX_LUMEXA_TARGET_SET_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteTargetSetOutput, TARVENIX_LUMEXA_NO_FIELDS);

TARVENIX_LUMEXA_OPERATION_RECORD(ListTargetsInput, TARVENIX_LUMEXA_TARGET_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListTargetsOutput, TARVENIX_LUMEXA_TARGET_LIST_FIELDS);
// Uses the body rows with the extra set id, while the output on the next line uses the rows
// without it. For the other resources create's input and output share one list.
TARVENIX_LUMEXA_OPERATION_RECORD(CreateTargetInput, TARVENIX_LUMEXA_TARGET_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateTargetOutput, TARVENIX_LUMEXA_TARGET_OUTPUT_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadTargetInput, TARVENIX_LUMEXA_TARGET_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadTargetOutput, TARVENIX_LUMEXA_TARGET_OUTPUT_FIELDS);
// TargetSetID is sent if set, next to a Target stripped of its ID; the set id cannot stand in for
// a missing Target.ID.
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateTargetInput, TARVENIX_LUMEXA_TARGET_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateTargetOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteTargetInput, TARVENIX_LUMEXA_TARGET_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteTargetOutput, TARVENIX_LUMEXA_NO_FIELDS);

// Runtimes have four records where the other resources have ten, as they can only be listed and
// read.
TARVENIX_LUMEXA_OPERATION_RECORD(ListRuntimesInput, TARVENIX_LUMEXA_RUNTIME_FILTER_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListRuntimesOutput, TARVENIX_LUMEXA_RUNTIME_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadRuntimeInput, TARVENIX_LUMEXA_RUNTIME_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadRuntimeOutput, TARVENIX_LUMEXA_RUNTIME_BODY_FIELDS);

// An empty input still gets its own type, so ListDeployments has the same shape of signature as
// the other operations.
TARVENIX_LUMEXA_OPERATION_RECORD(ListDeploymentsInput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListDeploymentsOutput, TARVENIX_LUMEXA_DEPLOYMENT_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateDeploymentInput, TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateDeploymentOutput, TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadDeploymentInput, TARVENIX_LUMEXA_DEPLOYMENT_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadDeploymentOutput, TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateDeploymentInput, TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateDeploymentOutput, TARVENIX_LUMEXA_NO_FIELDS);
// The one delete input with rows of its own, not shared with read. Code that fills DeploymentID
// looks the same for both.
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteDeploymentInput, TARVENIX_LUMEXA_DEPLOYMENT_DELETE_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteDeploymentOutput, TARVENIX_LUMEXA_NO_FIELDS);

TARVENIX_LUMEXA_OPERATION_RECORD(ListCertificatesInput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ListCertificatesOutput, TARVENIX_LUMEXA_CERTIFICATE_LIST_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateCertificateInput, TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(CreateCertificateOutput, TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadCertificateInput, TARVENIX_LUMEXA_CERTIFICATE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(ReadCertificateOutput, TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS);
// Certificate.ID selects the certificate to change, and the remaining contents of the record form
// the body.
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateCertificateInput, TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(UpdateCertificateOutput, TARVENIX_LUMEXA_NO_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteCertificateInput, TARVENIX_LUMEXA_CERTIFICATE_ID_FIELDS);
TARVENIX_LUMEXA_OPERATION_RECORD(DeleteCertificateOutput, TARVENIX_LUMEXA_NO_FIELDS);

#undef TARVENIX_LUMEXA_OPERATION_RECORD

// ---- The service -----------------------------------------------------------------

// Only a 200 answer succeeds; any other status is the API error list of the
// answer (kind kApi, codes on the error's details). Lists send each filter
// that is set (an empty text as an empty value). Create and read answer with
// the first record, or without one, and without an error, when the service
// sends no items; times the service set must be RFC 3339 text, except in a
// create's answer, which the caller checks (CheckTimes) once it has kept the
// new id. Read, update
// and delete refuse an id that names no record (absent, empty, "." or "..")
// and send nothing. An update's id (its record's) goes into the path and is
// left out of the body; the caller's input is left untouched. Update and
// delete never read the body of a 200 answer. A target's target set id takes
// no part in any path. One service may serve any number of threads.
class Service {
 public:
  // New returns a std::unique_ptr<Service> to a derived class, so deleting through the base needs
  // a virtual destructor; without it the deletion would be undefined behaviour.
  virtual ~Service() = default;


  // Leaving DeploymentID unset sends no filter, which is not the same as an empty text.
  virtual Result<ListLoadBalancersOutput> ListLoadBalancers(client::Context const& ctx, ListLoadBalancersInput const& input) = 0;
  // Keep Balancer's ID first and call CheckTimes second: if a bad time makes the check fail, the
  // id is still there to read or delete the balancer with.
  virtual Result<CreateLoadBalancerOutput> CreateLoadBalancer(client::Context const& ctx, CreateLoadBalancerInput const& input) = 0;
  // Three outcomes are possible: an error, a balancer, or success with Balancer empty. Callers
  // need to handle the last one too.
  virtual Result<ReadLoadBalancerOutput> ReadLoadBalancer(client::Context const& ctx, ReadLoadBalancerInput const& input) = 0;
  // The id comes from input.Balancer's ID, so an input without a Balancer, or with one that lacks
  // an ID, is refused before anything is sent. The output is empty, so the stored state has to be
  // fetched with ReadLoadBalancer.
  virtual Result<UpdateLoadBalancerOutput> UpdateLoadBalancer(client::Context const& ctx, UpdateLoadBalancerInput const& input) = 0;
  // Takes the bare id, so a caller holding a record passes its ID and not the record.
  virtual Result<DeleteLoadBalancerOutput> DeleteLoadBalancer(client::Context const& ctx, DeleteLoadBalancerInput const& input) = 0;

  // BalancerID narrows the list; to narrow by deployment, list that deployment's balancers first
  // and then ask for each one's listeners.
  virtual Result<ListListenersOutput> ListListeners(client::Context const& ctx, ListListenersInput const& input) = 0;
  // The answer's times are unchecked, while those from ReadListener have been checked.
  virtual Result<CreateListenerOutput> CreateListener(client::Context const& ctx, CreateListenerInput const& input) = 0;
  virtual Result<ReadListenerOutput> ReadListener(client::Context const& ctx, ReadListenerInput const& input) = 0;
  // A record obtained from ReadListener can be changed and passed back as it is, since its ID goes
  // to the path and is dropped from the body.
  virtual Result<UpdateListenerOutput> UpdateListener(client::Context const& ctx, UpdateListenerInput const& input) = 0;
  virtual Result<DeleteListenerOutput> DeleteListener(client::Context const& ctx, DeleteListenerInput const& input) = 0;

  virtual Result<ListRoutingRulesOutput> ListRoutingRules(client::Context const& ctx, ListRoutingRulesInput const& input) = 0;
  // An ID set in the record before the call is sent along with it, as only updates strip the ID.
  virtual Result<CreateRoutingRuleOutput> CreateRoutingRule(client::Context const& ctx, CreateRoutingRuleInput const& input) = 0;
  virtual Result<ReadRoutingRuleOutput> ReadRoutingRule(client::Context const& ctx, ReadRoutingRuleInput const& input) = 0;
  // The input is const and its ID is cleared only in a copy, so the same input can be used again
  // for another attempt.
  virtual Result<UpdateRoutingRuleOutput> UpdateRoutingRule(client::Context const& ctx, UpdateRoutingRuleInput const& input) = 0;
  virtual Result<DeleteRoutingRuleOutput> DeleteRoutingRule(client::Context const& ctx, DeleteRoutingRuleInput const& input) = 0;

  virtual Result<ListMiddlewaresOutput> ListMiddlewares(client::Context const& ctx, ListMiddlewaresInput const& input) = 0;
  virtual Result<CreateMiddlewareOutput> CreateMiddleware(client::Context const& ctx, CreateMiddlewareInput const& input) = 0;
  virtual Result<ReadMiddlewareOutput> ReadMiddleware(client::Context const& ctx, ReadMiddlewareInput const& input) = 0;
  virtual Result<UpdateMiddlewareOutput> UpdateMiddleware(client::Context const& ctx, UpdateMiddlewareInput const& input) = 0;
  // Success says only that the answer had status 200; the body of that answer is not looked at.
  virtual Result<DeleteMiddlewareOutput> DeleteMiddleware(client::Context const& ctx, DeleteMiddlewareInput const& input) = 0;

  virtual Result<ListTargetSetsOutput> ListTargetSets(client::Context const& ctx, ListTargetSetsInput const& input) = 0;
  virtual Result<CreateTargetSetOutput> CreateTargetSet(client::Context const& ctx, CreateTargetSetInput const& input) = 0;
  virtual Result<ReadTargetSetOutput> ReadTargetSet(client::Context const& ctx, ReadTargetSetInput const& input) = 0;
  // Changes the set's own record; the targets in it have their own operations below.
  virtual Result<UpdateTargetSetOutput> UpdateTargetSet(client::Context const& ctx, UpdateTargetSetInput const& input) = 0;
  virtual Result<DeleteTargetSetOutput> DeleteTargetSet(client::Context const& ctx, DeleteTargetSetInput const& input) = 0;

  // Set TargetSetID for the targets of one set, BalancerID for those of one balancer, or both to
  // send both filters.
  virtual Result<ListTargetsOutput> ListTargets(client::Context const& ctx, ListTargetsInput const& input) = 0;
  // The set the target goes into is named by input.TargetSetID, next to the target. Its times
  // still need CheckTimes afterwards.
  virtual Result<CreateTargetOutput> CreateTarget(client::Context const& ctx, CreateTargetInput const& input) = 0;
  // TargetID must be set; a TargetSetID alone leaves the call without an id, and it is refused.
  virtual Result<ReadTargetOutput> ReadTarget(client::Context const& ctx, ReadTargetInput const& input) = 0;
  // Target.ID picks the target, while TargetSetID travels in the body as data. A missing
  // TargetSetID does not stop the call, but a missing Target.ID does.
  virtual Result<UpdateTargetOutput> UpdateTarget(client::Context const& ctx, UpdateTargetInput const& input) = 0;
  virtual Result<DeleteTargetOutput> DeleteTarget(client::Context const& ctx, DeleteTargetInput const& input) = 0;

  // Runtimes have no create, update or delete in this interface, so an implementation has two
  // operations to supply for them.
  virtual Result<ListRuntimesOutput> ListRuntimes(client::Context const& ctx, ListRuntimesInput const& input) = 0;
  virtual Result<ReadRuntimeOutput> ReadRuntime(client::Context const& ctx, ReadRuntimeInput const& input) = 0;

  // The input has nothing to set; pass an empty ListDeploymentsInput.
  virtual Result<ListDeploymentsOutput> ListDeployments(client::Context const& ctx, ListDeploymentsInput const& input) = 0;
  virtual Result<CreateDeploymentOutput> CreateDeployment(client::Context const& ctx, CreateDeploymentInput const& input) = 0;
  virtual Result<ReadDeploymentOutput> ReadDeployment(client::Context const& ctx, ReadDeploymentInput const& input) = 0;
  // As with the other updates, the id must sit inside the Deployment record; this input has no
  // DeploymentID of its own.
  virtual Result<UpdateDeploymentOutput> UpdateDeployment(client::Context const& ctx, UpdateDeploymentInput const& input) = 0;
  // Fill DeploymentID as for a read; the differing JSON key of this input has no effect on the
  // call.
  virtual Result<DeleteDeploymentOutput> DeleteDeployment(client::Context const& ctx, DeleteDeploymentInput const& input) = 0;

  // Takes no filter, so a caller after certain certificates has to pick them from the returned
  // list.
  virtual Result<ListCertificatesOutput> ListCertificates(client::Context const& ctx, ListCertificatesInput const& input) = 0;
  // Read the new id from the output's Certificate, not from the input, which the call leaves as it
  // was.
  virtual Result<CreateCertificateOutput> CreateCertificate(client::Context const& ctx, CreateCertificateInput const& input) = 0;
  virtual Result<ReadCertificateOutput> ReadCertificate(client::Context const& ctx, ReadCertificateInput const& input) = 0;
  // The output does not return the changed certificate; use ReadCertificate with the same id to
  // see it.
  virtual Result<UpdateCertificateOutput> UpdateCertificate(client::Context const& ctx, UpdateCertificateInput const& input) = 0;
  virtual Result<DeleteCertificateOutput> DeleteCertificate(client::Context const& ctx, DeleteCertificateInput const& input) = 0;
};

// A service on its own API client: an empty configuration with the session's
// configuration and then each of `configs` merged in, in order (later set
// values win; HTTP client, credentials and logger are shared, not copied).
std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs = {});

// The row lists are expanded above; they are not for use elsewhere.
#undef TARVENIX_LUMEXA_NO_FIELDS
#undef TARVENIX_LUMEXA_LOAD_BALANCER_BODY_FIELDS
#undef TARVENIX_LUMEXA_LOAD_BALANCER_ID_FIELDS
#undef TARVENIX_LUMEXA_LOAD_BALANCER_LIST_FIELDS
#undef TARVENIX_LUMEXA_LOAD_BALANCER_FILTER_FIELDS
#undef TARVENIX_LUMEXA_LISTENER_BODY_FIELDS
#undef TARVENIX_LUMEXA_LISTENER_ID_FIELDS
#undef TARVENIX_LUMEXA_LISTENER_LIST_FIELDS
#undef TARVENIX_LUMEXA_LISTENER_FILTER_FIELDS
#undef TARVENIX_LUMEXA_ROUTING_RULE_BODY_FIELDS
#undef TARVENIX_LUMEXA_ROUTING_RULE_ID_FIELDS
#undef TARVENIX_LUMEXA_ROUTING_RULE_LIST_FIELDS
#undef TARVENIX_LUMEXA_ROUTING_RULE_FILTER_FIELDS
#undef TARVENIX_LUMEXA_MIDDLEWARE_BODY_FIELDS
#undef TARVENIX_LUMEXA_MIDDLEWARE_ID_FIELDS
#undef TARVENIX_LUMEXA_MIDDLEWARE_LIST_FIELDS
#undef TARVENIX_LUMEXA_MIDDLEWARE_FILTER_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_BODY_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_ID_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_LIST_FIELDS
#undef TARVENIX_LUMEXA_TARGET_SET_FILTER_FIELDS
#undef TARVENIX_LUMEXA_TARGET_BODY_FIELDS
#undef TARVENIX_LUMEXA_TARGET_ID_FIELDS
#undef TARVENIX_LUMEXA_TARGET_OUTPUT_FIELDS
#undef TARVENIX_LUMEXA_TARGET_LIST_FIELDS
#undef TARVENIX_LUMEXA_TARGET_FILTER_FIELDS
#undef TARVENIX_LUMEXA_RUNTIME_BODY_FIELDS
#undef TARVENIX_LUMEXA_RUNTIME_ID_FIELDS
#undef TARVENIX_LUMEXA_RUNTIME_LIST_FIELDS
#undef TARVENIX_LUMEXA_RUNTIME_FILTER_FIELDS
#undef TARVENIX_LUMEXA_DEPLOYMENT_BODY_FIELDS
#undef TARVENIX_LUMEXA_DEPLOYMENT_ID_FIELDS
#undef TARVENIX_LUMEXA_DEPLOYMENT_DELETE_FIELDS
#undef TARVENIX_LUMEXA_DEPLOYMENT_LIST_FIELDS
#undef TARVENIX_LUMEXA_CERTIFICATE_BODY_FIELDS
#undef TARVENIX_LUMEXA_CERTIFICATE_ID_FIELDS
#undef TARVENIX_LUMEXA_CERTIFICATE_LIST_FIELDS

}  // namespace tarvenix::apiclient::lumexa
