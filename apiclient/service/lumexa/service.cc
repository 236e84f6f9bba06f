/*
 * Implements the load-balancer service as a thin layer that turns typed operation records into
 * calls on one client::Collection per resource. New merges the configurations into a client, and
 * ServiceOp's constructor binds each collection to its path, its id variable and a time check. A
 * call then takes an id, filters or a body from its input, hands them to the collection, and
 * either passes on the error or moves the value into the output record. Updates go through idOf
 * and withoutId, which split one input into path id and body. The operations need no order among
 * themselves.
 */
#include "apiclient/service/lumexa/service.h"

#include <utility>

#include "apiclient/client/collection.h"

namespace tarvenix::apiclient::lumexa {
namespace {

// Wraps CheckTimes in a template so that &checked<R> names one definite function per record type,
// which can be handed over as a pointer. The CheckTimes that fits R is looked up when the template
// is instantiated, so a record type without one fails to compile.
template <class R>
tarvenix::Status checked(R const& record) {
  return CheckTimes(record);
}

// Ties a record type to its path and to checked<R>, so a collection made here cannot get the check
// of another type. The caller has to name R, since it appears in none of the parameters and cannot
// be deduced.
template <class R>
client::Collection<R> collection(client::Client const& apiClient, std::string_view path, std::string_view idVariable) {
  // ServiceOp's constructor passes string literals for both views. Their text lives as long as the
  // program, so the views stay valid even if they are kept.
  return client::Collection<R>(apiClient, path, idVariable, &checked<R>);
}

// The update's body: the input with its record's id left out (cleared in a
// copy by plain assignment, so it is neither sent nor listed as a null).
template <class Input, class R>
Input withoutId(Input const& input, std::optional<R> Input::*member) {
  // The copy is whole, so members beside the record stay in the body: an UpdateTargetInput keeps
  // its TargetSetID. Leaving the input intact also matters for idOf, which is called in the same
  // argument list, where the order of evaluation is not fixed.
  Input body = input;
  // An input without a record is returned as it came; reaching for ID through an empty optional
  // would be undefined behaviour.
  if (body.*member) (body.*member)->ID.reset();
  return body;
}

// Gives an update the id for its path. A missing record and a record without an ID both yield
// nullopt, so Put has a single no-id case to handle; a record with ID "b1" yields "b1".
template <class R>
std::optional<std::string> idOf(std::optional<R> const& record) {
  return record ? record->ID : std::nullopt;
}

// Maps each operation of Service onto the collection of its resource. The collections are its only
// members, and being const they cannot be replaced after construction.
class ServiceOp final : public Service {
 public:
  // Each initialiser pairs a record type with the path and id variable of the same resource. The
  // compiler cannot notice a mix-up between resources, as both are plain text.
  explicit ServiceOp(client::Client const& apiClient)
      : balancers_(collection<LoadBalancer>(apiClient, "/loadBalancer/balancer", "balancerId")),
        listeners_(collection<Listener>(apiClient, "/loadBalancer/listener", "listenerId")),
        routingRules_(collection<RoutingRule>(apiClient, "/loadBalancer/routingRule", "routingRuleId")),
        middlewares_(collection<Middleware>(apiClient, "/loadBalancer/middleware", "middlewareId")),
        targetSets_(collection<TargetSet>(apiClient, "/loadBalancer/targetSet", "targetSetId")),
        targets_(collection<Target>(apiClient, "/loadBalancer/target", "targetId")),
        runtimes_(collection<Runtime>(apiClient, "/loadBalancer/runtime", "runtimeId")),
        deployments_(collection<Deployment>(apiClient, "/loadBalancer/deployment", "deploymentId")),
        certificates_(collection<Certificate>(apiClient, "/loadBalancer/certificate", "certificateId")) {}

  // Sets the pattern for the list operations: build the filters, list, then rewrap the
  // collection's result as the operation's output.
  Result<ListLoadBalancersOutput> ListLoadBalancers(client::Context const& ctx, ListLoadBalancersInput const& input) override {
    // The filter's name is written out here and is not taken from the input record's JSON key, so
    // a rename has to be made in both places. DeploymentID "d1" gives the pair deploymentId and
    // d1.
    auto items = balancers_.List(ctx, client::Filters({{"deploymentId", input.DeploymentID}}));
    // On failure only the Result's value type changes; the collection's own error goes on to the
    // caller.
    if (!items) return items.error();
    // The local is not used again, so the records are moved, not copied. The designated
    // initialiser needs the output to stay an aggregate with a member of this name.
    return ListLoadBalancersOutput{.Balancers = std::move(*items)};
  }

  // The whole input is the request body. An ID the caller has set in the record is not cleared, as
  // only updates go through withoutId.
  Result<CreateLoadBalancerOutput> CreateLoadBalancer(client::Context const& ctx, CreateLoadBalancerInput const& input) override {
    // By the time the answer is read the balancer may already exist, so refusing the answer over a
    // malformed time would cost the caller the new id. That is why the unchecked variant is used.
    auto record = balancers_.CreateUnchecked(ctx, input);
    // Tests the Result, not the record inside it: an answer without items counts as success and
    // leaves Balancer empty.
    if (!record) return record.error();
    return CreateLoadBalancerOutput{.Balancer = std::move(*record)};
  }

  Result<ReadLoadBalancerOutput> ReadLoadBalancer(client::Context const& ctx, ReadLoadBalancerInput const& input) override {
    // Unlike create, a read loses nothing by refusing a record with a malformed time, so the
    // checking variant is used.
    auto record = balancers_.Read(ctx, input.BalancerID);
    if (!record) return record.error();
    return ReadLoadBalancerOutput{.Balancer = std::move(*record)};
  }

  Result<UpdateLoadBalancerOutput> UpdateLoadBalancer(client::Context const& ctx, UpdateLoadBalancerInput const& input) override {
    // Path id and body come from the same input: with Balancer.ID "b1", idOf gives "b1" and
    // withoutId a body whose balancer has no ID. Without a Balancer there is no id, and Put
    // refuses.
    if (auto st = balancers_.Put(ctx, idOf(input.Balancer), withoutId(input, &UpdateLoadBalancerInput::Balancer)); !st) return st.error();
    return UpdateLoadBalancerOutput{};
  }

  Result<DeleteLoadBalancerOutput> DeleteLoadBalancer(client::Context const& ctx, DeleteLoadBalancerInput const& input) override {
    // The status carries no data, so success becomes an empty output record.
    if (auto st = balancers_.Delete(ctx, input.BalancerID); !st) return st.error();
    return DeleteLoadBalancerOutput{};
  }

  Result<ListListenersOutput> ListListeners(client::Context const& ctx, ListListenersInput const& input) override {
    // Listeners are narrowed by balancer, where balancers themselves are narrowed by deployment.
    auto items = listeners_.List(ctx, client::Filters({{"balancerId", input.BalancerID}}));
    if (!items) return items.error();
    return ListListenersOutput{.Listeners = std::move(*items)};
  }

  Result<CreateListenerOutput> CreateListener(client::Context const& ctx, CreateListenerInput const& input) override {
    // The caller still has to run CheckTimes on the listener, after keeping its id.
    auto record = listeners_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateListenerOutput{.Listener = std::move(*record)};
  }

  Result<ReadListenerOutput> ReadListener(client::Context const& ctx, ReadListenerInput const& input) override {
    auto record = listeners_.Read(ctx, input.ListenerID);
    if (!record) return record.error();
    return ReadListenerOutput{.Listener = std::move(*record)};
  }

  Result<UpdateListenerOutput> UpdateListener(client::Context const& ctx, UpdateListenerInput const& input) override {
    // The member pointer tells withoutId which record to strip, and R is deduced from it as
    // Listener.
    if (auto st = listeners_.Put(ctx, idOf(input.Listener), withoutId(input, &UpdateListenerInput::Listener)); !st) return st.error();
    return UpdateListenerOutput{};
  }

  Result<DeleteListenerOutput> DeleteListener(client::Context const& ctx, DeleteListenerInput const& input) override {
    if (auto st = listeners_.Delete(ctx, input.ListenerID); !st) return st.error();
    return DeleteListenerOutput{};
  }

  Result<ListRoutingRulesOutput> ListRoutingRules(client::Context const& ctx, ListRoutingRulesInput const& input) override {
    auto items = routingRules_.List(ctx, client::Filters({{"balancerId", input.BalancerID}}));
    if (!items) return items.error();
    return ListRoutingRulesOutput{.RoutingRules = std::move(*items)};
  }

  Result<CreateRoutingRuleOutput> CreateRoutingRule(client::Context const& ctx, CreateRoutingRuleInput const& input) override {
    // As with the other creates, success may come with an empty RoutingRule, so callers test the
    // member before using it.
    auto record = routingRules_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateRoutingRuleOutput{.RoutingRule = std::move(*record)};
  }

  Result<ReadRoutingRuleOutput> ReadRoutingRule(client::Context const& ctx, ReadRoutingRuleInput const& input) override {
    auto record = routingRules_.Read(ctx, input.RoutingRuleID);
    if (!record) return record.error();
    return ReadRoutingRuleOutput{.RoutingRule = std::move(*record)};
  }

  Result<UpdateRoutingRuleOutput> UpdateRoutingRule(client::Context const& ctx, UpdateRoutingRuleInput const& input) override {
    // The id is read from RoutingRule.ID alone; the input has no separate id member to fall back
    // on.
    if (auto st = routingRules_.Put(ctx, idOf(input.RoutingRule), withoutId(input, &UpdateRoutingRuleInput::RoutingRule)); !st) return st.error();
    return UpdateRoutingRuleOutput{};
  }

  Result<DeleteRoutingRuleOutput> DeleteRoutingRule(client::Context const& ctx, DeleteRoutingRuleInput const& input) override {
    if (auto st = routingRules_.Delete(ctx, input.RoutingRuleID); !st) return st.error();
    return DeleteRoutingRuleOutput{};
  }

  Result<ListMiddlewaresOutput> ListMiddlewares(client::Context const& ctx, ListMiddlewaresInput const& input) override {
    auto items = middlewares_.List(ctx, client::Filters({{"balancerId", input.BalancerID}}));
    if (!items) return items.error();
    return ListMiddlewaresOutput{.Middlewares = std::move(*items)};
  }

  Result<CreateMiddlewareOutput> CreateMiddleware(client::Context const& ctx, CreateMiddlewareInput const& input) override {
    auto record = middlewares_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateMiddlewareOutput{.Middleware = std::move(*record)};
  }

  Result<ReadMiddlewareOutput> ReadMiddleware(client::Context const& ctx, ReadMiddlewareInput const& input) override {
    auto record = middlewares_.Read(ctx, input.MiddlewareID);
    if (!record) return record.error();
    return ReadMiddlewareOutput{.Middleware = std::move(*record)};
  }

  Result<UpdateMiddlewareOutput> UpdateMiddleware(client::Context const& ctx, UpdateMiddlewareInput const& input) override {
    // The if-initialiser keeps st local to the check; success needs nothing more from it.
    if (auto st = middlewares_.Put(ctx, idOf(input.Middleware), withoutId(input, &UpdateMiddlewareInput::Middleware)); !st) return st.error();
    return UpdateMiddlewareOutput{};
  }

  Result<DeleteMiddlewareOutput> DeleteMiddleware(client::Context const& ctx, DeleteMiddlewareInput const& input) override {
    if (auto st = middlewares_.Delete(ctx, input.MiddlewareID); !st) return st.error();
    return DeleteMiddlewareOutput{};
  }

  Result<ListTargetSetsOutput> ListTargetSets(client::Context const& ctx, ListTargetSetsInput const& input) override {
    auto items = targetSets_.List(ctx, client::Filters({{"balancerId", input.BalancerID}}));
    if (!items) return items.error();
    return ListTargetSetsOutput{.TargetSets = std::move(*items)};
  }

  Result<CreateTargetSetOutput> CreateTargetSet(client::Context const& ctx, CreateTargetSetInput const& input) override {
    auto record = targetSets_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateTargetSetOutput{.TargetSet = std::move(*record)};
  }

  Result<ReadTargetSetOutput> ReadTargetSet(client::Context const& ctx, ReadTargetSetInput const& input) override {
    auto record = targetSets_.Read(ctx, input.TargetSetID);
    if (!record) return record.error();
    return ReadTargetSetOutput{.TargetSet = std::move(*record)};
  }

  Result<UpdateTargetSetOutput> UpdateTargetSet(client::Context const& ctx, UpdateTargetSetInput const& input) override {
    if (auto st = targetSets_.Put(ctx, idOf(input.TargetSet), withoutId(input, &UpdateTargetSetInput::TargetSet)); !st) return st.error();
    return UpdateTargetSetOutput{};
  }

  Result<DeleteTargetSetOutput> DeleteTargetSet(client::Context const& ctx, DeleteTargetSetInput const& input) override {
    // Asks for the set alone to be deleted; no call is made here for the targets in it.
    if (auto st = targetSets_.Delete(ctx, input.TargetSetID); !st) return st.error();
    return DeleteTargetSetOutput{};
  }

  Result<ListTargetsOutput> ListTargets(client::Context const& ctx, ListTargetsInput const& input) override {
    // Each filter is sent only if set: BalancerID "b1" with TargetSetID unset sends balancerId
    // alone, and adding TargetSetID "s1" sends both.
    auto items = targets_.List(ctx, client::Filters({{"balancerId", input.BalancerID}, {"targetSetId", input.TargetSetID}}));
    if (!items) return items.error();
    return ListTargetsOutput{.Targets = std::move(*items)};
  }

  Result<CreateTargetOutput> CreateTarget(client::Context const& ctx, CreateTargetInput const& input) override {
    // Both members of the input go into the body, so the target set is named beside the target and
    // not in the path.
    auto record = targets_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateTargetOutput{.Target = std::move(*record)};
  }

  Result<ReadTargetOutput> ReadTarget(client::Context const& ctx, ReadTargetInput const& input) override {
    // TargetID alone picks the record; the input's TargetSetID is not passed on.
    auto record = targets_.Read(ctx, input.TargetID);
    if (!record) return record.error();
    return ReadTargetOutput{.Target = std::move(*record)};
  }

  Result<UpdateTargetOutput> UpdateTarget(client::Context const& ctx, UpdateTargetInput const& input) override {
    // Only Target loses its ID in the body. With Target.ID "t1" and TargetSetID "s1", t1 goes into
    // the path and the body still names s1.
    if (auto st = targets_.Put(ctx, idOf(input.Target), withoutId(input, &UpdateTargetInput::Target)); !st) return st.error();
    return UpdateTargetOutput{};
  }

  Result<DeleteTargetOutput> DeleteTarget(client::Context const& ctx, DeleteTargetInput const& input) override {
    if (auto st = targets_.Delete(ctx, input.TargetID); !st) return st.error();
    return DeleteTargetOutput{};
  }

  Result<ListRuntimesOutput> ListRuntimes(client::Context const& ctx, ListRuntimesInput const& input) override {
    auto items = runtimes_.List(ctx, client::Filters({{"deploymentId", input.DeploymentID}}));
    if (!items) return items.error();
    return ListRuntimesOutput{.Runtimes = std::move(*items)};
  }

  Result<ReadRuntimeOutput> ReadRuntime(client::Context const& ctx, ReadRuntimeInput const& input) override {
    auto record = runtimes_.Read(ctx, input.RuntimeID);
    if (!record) return record.error();
    return ReadRuntimeOutput{.Runtime = std::move(*record)};
  }

  Result<ListDeploymentsOutput> ListDeployments(client::Context const& ctx, ListDeploymentsInput const&) override {
    // The input has no members, hence the unnamed parameter, and the list goes out without
    // filters.
    auto items = deployments_.List(ctx);
    if (!items) return items.error();
    return ListDeploymentsOutput{.Deployments = std::move(*items)};
  }

  Result<CreateDeploymentOutput> CreateDeployment(client::Context const& ctx, CreateDeploymentInput const& input) override {
    auto record = deployments_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateDeploymentOutput{.Deployment = std::move(*record)};
  }

  Result<ReadDeploymentOutput> ReadDeployment(client::Context const& ctx, ReadDeploymentInput const& input) override {
    auto record = deployments_.Read(ctx, input.DeploymentID);
    if (!record) return record.error();
    return ReadDeploymentOutput{.Deployment = std::move(*record)};
  }

  Result<UpdateDeploymentOutput> UpdateDeployment(client::Context const& ctx, UpdateDeploymentInput const& input) override {
    if (auto st = deployments_.Put(ctx, idOf(input.Deployment), withoutId(input, &UpdateDeploymentInput::Deployment)); !st) return st.error();
    return UpdateDeploymentOutput{};
  }

  Result<DeleteDeploymentOutput> DeleteDeployment(client::Context const& ctx, DeleteDeploymentInput const& input) override {
    // The id reaches the path through the collection's own id variable, so the JSON key of this
    // input's row plays no part.
    if (auto st = deployments_.Delete(ctx, input.DeploymentID); !st) return st.error();
    return DeleteDeploymentOutput{};
  }

  Result<ListCertificatesOutput> ListCertificates(client::Context const& ctx, ListCertificatesInput const&) override {
    auto items = certificates_.List(ctx);
    if (!items) return items.error();
    return ListCertificatesOutput{.Certificates = std::move(*items)};
  }

  Result<CreateCertificateOutput> CreateCertificate(client::Context const& ctx, CreateCertificateInput const& input) override {
    // The unchecked variant matters here too: the caller gets the new certificate's id even when a
    // time in the answer is malformed.
    auto record = certificates_.CreateUnchecked(ctx, input);
    if (!record) return record.error();
    return CreateCertificateOutput{.Certificate = std::move(*record)};
  }

  Result<ReadCertificateOutput> ReadCertificate(client::Context const& ctx, ReadCertificateInput const& input) override {
    auto record = certificates_.Read(ctx, input.CertificateID);
    if (!record) return record.error();
    return ReadCertificateOutput{.Certificate = std::move(*record)};
  }

  Result<UpdateCertificateOutput> UpdateCertificate(client::Context const& ctx, UpdateCertificateInput const& input) override {
    if (auto st = certificates_.Put(ctx, idOf(input.Certificate), withoutId(input, &UpdateCertificateInput::Certificate)); !st) return st.error();
    return UpdateCertificateOutput{};
  }

  Result<DeleteCertificateOutput> DeleteCertificate(client::Context const& ctx, DeleteCertificateInput const& input) override {
    if (auto st = certificates_.Delete(ctx, input.CertificateID); !st) return st.error();
    return DeleteCertificateOutput{};
  }

 private:
  // The declaration order matches the constructor's initialisers, which run in this order.
  // Operations can use only the const members of a collection, and ServiceOp cannot be assigned.
  client::Collection<LoadBalancer> const balancers_;
  client::Collection<Listener> const listeners_;
  client::Collection<RoutingRule> const routingRules_;
  client::Collection<Middleware> const middlewares_;
  client::Collection<TargetSet> const targetSets_;
  client::Collection<Target> const targets_;
  // Serves List and Read only, so no request body is built for a runtime.
  client::Collection<Runtime> const runtimes_;
  client::Collection<Deployment> const deployments_;
  client::Collection<Certificate> const certificates_;
};

}  // namespace

std::unique_ptr<Service> New(session::Session const& session,
                             std::span<std::shared_ptr<apiclient::Config const> const> configs) {
  // ServiceOp keeps the collections, not the client, as members. The pointer converts to one of
  // Service, whose virtual destructor lets callers delete a class they cannot name.
  return std::make_unique<ServiceOp>(client::NewMerged(session.Config, configs));
}

}  // namespace tarvenix::apiclient::lumexa
